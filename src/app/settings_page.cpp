/*
 * Builds the settings tab from four headed groups and moves their state to and from
 * SettingsControls. The constructor builds every group first, then wires each check box and line
 * edit, the failure list and the format radio to the changed signal. controls() reads the widgets,
 * converting texts to GBK; setControls writes them back from GBK. The save button only forwards
 * its click as saveRequested.
 */
#include "app/settings_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/qt_text.h"
#include "copy/number_rule.h"

namespace tessaly {
namespace {

// A narrow line edit that accepts only what `validator` allows; the object name keys it in the
// settings file.
QLineEdit* numberBox(const char* name, const QString& initial, QValidator* validator,
                     QWidget* parent) {
  auto* box = new QLineEdit(initial, parent);
  box->setObjectName(text(name));
  box->setValidator(validator);
  box->setMaximumWidth(70);
  return box;
}

// The layout of the controls under a heading: indented, with no room above
// or below, so the page fits the window at its starting size.
template <typename Layout>
Layout* groupLayout(QWidget* group) {
  auto* layout = new Layout(group);
  layout->setContentsMargins(12, 0, 0, 0);
  return layout;
}

// A group heading with the thin line under it.
QWidget* heading(const char* caption, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 6, 0, 0);
  layout->setSpacing(2);
  auto* label = new QLabel(text(caption), box);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  auto* line = new QFrame(box);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  layout->addWidget(label);
  layout->addWidget(line);
  return box;
}

}  // namespace

// The wiring below comes after all groups are built, because findChildren only finds widgets that
// already exist; it also searches inside the group widgets.
SettingsPage::SettingsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(text("宝贝采集设置"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading("宝贝图片选项", this));
  layout->addWidget(pictureGroup());
  layout->addWidget(heading("宝贝信息选项", this));
  layout->addWidget(infoGroup());
  layout->addWidget(heading("替换设置", this));
  layout->addWidget(replaceGroup());
  layout->addWidget(heading("生成选项", this));
  layout->addWidget(formatGroup());
  layout->addStretch();

  for (auto* box : findChildren<QCheckBox*>())
    connect(box, &QCheckBox::toggled, this, &SettingsPage::changed);
  for (auto* box : findChildren<QLineEdit*>())
    connect(box, &QLineEdit::textChanged, this, &SettingsPage::changed);
  connect(m_failureList, &QComboBox::currentIndexChanged, this, &SettingsPage::changed);
  // The two radios share a parent and are mutually exclusive, so m_format4 toggles on every switch
  // either way, and one connection is enough.
  connect(m_format4, &QRadioButton::toggled, this, &SettingsPage::changed);
}

QWidget* SettingsPage::pictureGroup() {
  auto* group = new QWidget(this);
  auto* grid = groupLayout<QGridLayout>(group);
  m_downloadDesc = new QCheckBox(text("下载描述图片"), group);
  m_downloadDesc->setObjectName(text("选择框6"));
  m_taobaoOnly = new QCheckBox(text("只下载淘宝空间图片"), group);
  m_taobaoOnly->setObjectName(text("选择框7"));
  // Taking only the picture space's pictures means something only for
  // description pictures: the box follows 下载描述图片 as it is ticked.
  connect(m_downloadDesc, &QCheckBox::toggled, m_taobaoOnly, &QCheckBox::setEnabled);
  grid->addWidget(m_downloadDesc, 0, 0);
  grid->addWidget(m_taobaoOnly, 0, 1);
  grid->addWidget(new QLabel(text("（只有“下载描述图片”选择时才有效）"), group), 0, 2);

  m_failureList = new QComboBox(group);
  m_failureList->setObjectName(text("组合框1"));
  m_failureList->addItems({text("保持不变"), text("删除图片"), text("重新下载 仍失败删除")});
  // Index -1 leaves the list showing no choice until one is made or set.
  m_failureList->setCurrentIndex(-1);
  grid->addWidget(new QLabel(text("描述图片下载失败处理方式："), group), 1, 0);
  grid->addWidget(m_failureList, 1, 1);
  grid->addWidget(new QLabel(text("（建议选择带删除的选项）"), group), 1, 2);
  grid->setColumnStretch(3, 1);
  return group;
}

QWidget* SettingsPage::infoGroup() {
  auto* group = new QWidget(this);
  auto* grid = groupLayout<QGridLayout>(group);
  // Only numbers go in: a percentage or stock that is not a number would
  // silently turn every price into 0.
  auto* percentValidator = new QDoubleValidator(0, kMostPricePercent, 6, group);
  percentValidator->setNotation(QDoubleValidator::StandardNotation);
  percentValidator->setLocale(QLocale::c());
  m_priceAdjust = new QCheckBox(text("价格调整"), group);
  m_priceAdjust->setObjectName(text("选择框1"));
  m_percent = numberBox("编辑框4", QStringLiteral("100"), percentValidator, group);
  // Decimals to keep, from 0 to 9.
  m_decimals = numberBox("编辑框6", QStringLiteral("0"), new QIntValidator(0, 9, group), group);
  grid->addWidget(new QLabel(text("宝贝价格："), group), 0, 0);
  grid->addWidget(m_priceAdjust, 0, 1);
  grid->addWidget(m_percent, 0, 2);
  grid->addWidget(new QLabel(text("％ 保留小数位"), group), 0, 3);
  grid->addWidget(m_decimals, 0, 4);

  m_uniformStock = new QCheckBox(text("库存统一为"), group);
  m_uniformStock->setObjectName(text("选择框2"));
  m_stock =
      numberBox("编辑框5", QStringLiteral("100"), new QIntValidator(0, kMostStock, group), group);
  grid->addWidget(new QLabel(text("宝贝库存："), group), 1, 0);
  grid->addWidget(m_uniformStock, 1, 1);
  grid->addWidget(m_stock, 1, 2);
  grid->setColumnStretch(5, 1);
  return group;
}

QWidget* SettingsPage::replaceGroup() {
  // The three tables are parallel: row r takes label r and the object names of its find and
  // replace boxes.
  static const char* const rowLabels[] = {"替换一：", "替换二：", "替换三："};
  static const char* const findNames[] = {"价格1", "价格2", "价格3"};
  static const char* const replaceNames[] = {"价格11", "价格22", "价格33"};
  auto* group = new QWidget(this);
  auto* grid = groupLayout<QGridLayout>(group);
  // Three rows, one for each slot of m_find and m_replace.
  for (int row = 0; row < 3; ++row) {
    const auto i = static_cast<std::size_t>(row);
    m_find[i] = new QLineEdit(group);
    m_find[i]->setObjectName(text(findNames[row]));
    m_replace[i] = new QLineEdit(group);
    m_replace[i]->setObjectName(text(replaceNames[row]));
    grid->addWidget(new QLabel(text(rowLabels[row]), group), row, 0);
    grid->addWidget(m_find[i], row, 1);
    grid->addWidget(new QLabel(QStringLiteral("-->"), group), row, 2);
    grid->addWidget(m_replace[i], row, 3);
  }
  auto* note = new QLabel(text("说明： 替换只是简单的替换，比如QQ、手机号等\r\n       "
                               "替换的对象是 宝贝标题跟宝贝描述信息里面的内容"),
                          group);
  note->setFrameShape(QFrame::StyledPanel);
  // The note takes row 3 across all four columns under the pairs.
  grid->addWidget(note, 3, 0, 1, 4);
  return group;
}

QWidget* SettingsPage::formatGroup() {
  auto* group = new QWidget(this);
  auto* row = groupLayout<QHBoxLayout>(group);
  m_format4 = new QRadioButton(text("生成淘宝助理4.X数据"), group);
  m_format4->setObjectName(text("单选框1"));
  m_format5 = new QRadioButton(text("生成淘宝助理5.X数据"), group);
  m_format5->setObjectName(text("单选框2"));
  // 5.X is checked at start, so one format is always selected.
  m_format5->setChecked(true);
  auto* save = new QPushButton(text("保存配置"), group);
  save->setObjectName(text("按钮4"));
  connect(save, &QPushButton::clicked, this, &SettingsPage::saveRequested);
  row->addWidget(m_format4);
  row->addWidget(m_format5);
  row->addStretch();
  row->addWidget(save);
  return group;
}

// Whether the picture-space box is enabled is saved too, so setControls can restore it as it was.
SettingsControls SettingsPage::controls() const {
  SettingsControls c;
  c.downloadDescPictures = m_downloadDesc->isChecked();
  c.taobaoPicturesOnly = m_taobaoOnly->isChecked();
  c.taobaoPicturesOnlyEnabled = m_taobaoOnly->isEnabled();
  c.priceAdjust = m_priceAdjust->isChecked();
  c.uniformStock = m_uniformStock->isChecked();
  // The combo's index, in the order its items were added in pictureGroup, is cast straight to
  // FailureListItem.
  c.failureItem = static_cast<FailureListItem>(m_failureList->currentIndex());
  c.pricePercent = toGbk(m_percent->text());
  c.priceDecimals = toGbk(m_decimals->text());
  c.stockValue = toGbk(m_stock->text());
  for (std::size_t i = 0; i < 3; ++i) {
    c.findTexts[i] = toGbk(m_find[i]->text());
    c.replaceTexts[i] = toGbk(m_replace[i]->text());
  }
  c.format4Selected = m_format4->isChecked();
  return c;
}

void SettingsPage::setControls(const SettingsControls& c) {
  m_downloadDesc->setChecked(c.downloadDescPictures);
  m_taobaoOnly->setChecked(c.taobaoPicturesOnly);
  m_taobaoOnly->setEnabled(c.taobaoPicturesOnlyEnabled);
  m_priceAdjust->setChecked(c.priceAdjust);
  m_uniformStock->setChecked(c.uniformStock);
  m_failureList->setCurrentIndex(static_cast<int>(c.failureItem));
  m_percent->setText(fromGbk(c.pricePercent));
  m_decimals->setText(fromGbk(c.priceDecimals));
  m_stock->setText(fromGbk(c.stockValue));
  // Each find text goes with the replace text of the same index.
  for (std::size_t i = 0; i < 3; ++i) {
    m_find[i]->setText(fromGbk(c.findTexts[i]));
    m_replace[i]->setText(fromGbk(c.replaceTexts[i]));
  }
  (c.format4Selected ? m_format4 : m_format5)->setChecked(true);
}

}  // namespace tessaly
