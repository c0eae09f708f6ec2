#pragma once

class QByteArray;
class QCoreApplication;

namespace quorvex {

// Qt's own Japanese translations, so that standard buttons read
// はい / いいえ / キャンセル whatever the user's locale. Returns false when
// the translation file is not installed (the buttons then stay English).
bool installQtJapaneseTranslations(QCoreApplication &app);

// Where no installed font covers Japanese, every text of the program is
// drawn as empty boxes; this says why, in one line for standard error,
// naming the Debian package that cures it. Empty where a font is found.
QByteArray missingJapaneseFontLine();

} // namespace quorvex
