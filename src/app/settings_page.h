#pragma once

#include <QWidget>
#include <array>

#include "settings/settings_file.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace tessaly {

// The tab "宝贝采集设置": picture options, price and stock, the three
// replacement pairs and the package format. Every control carries the
// object name the settings file's keys were made for.
class SettingsPage : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsPage(QWidget* parent = nullptr);

  SettingsControls controls() const;
  void setControls(const SettingsControls& controls);

 Q_SIGNALS:
  void saveRequested();
  // Any option changed by the user.
  void changed();

 private:
  QWidget* pictureGroup();
  QWidget* infoGroup();
  QWidget* replaceGroup();
  QWidget* formatGroup();

  QCheckBox* m_downloadDesc = nullptr;
  QCheckBox* m_taobaoOnly = nullptr;
  QComboBox* m_failureList = nullptr;
  QCheckBox* m_priceAdjust = nullptr;
  QLineEdit* m_percent = nullptr;
  QLineEdit* m_decimals = nullptr;
  QCheckBox* m_uniformStock = nullptr;
  QLineEdit* m_stock = nullptr;
  std::array<QLineEdit*, 3> m_find{};
  std::array<QLineEdit*, 3> m_replace{};
  QRadioButton* m_format4 = nullptr;
  QRadioButton* m_format5 = nullptr;
};

}  // namespace tessaly
