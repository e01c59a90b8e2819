#pragma once

class QCoreApplication;
class QTranslator;

namespace tessaly {

// Loads Qt's own Chinese texts (qtbase_zh_CN: file dialogs, message box
// buttons, ...) into `app`, so the dialogs Qt draws match the program's
// Chinese. Looked for where Qt keeps its translations, then in
// "translations" beside the program (where a Windows bundle carries them).
// The translator installed (owned by `app`), or nullptr when no file was
// found; Qt's English texts stay then.
QTranslator* installQtTranslations(QCoreApplication& app);

}  // namespace tessaly
