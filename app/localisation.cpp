/*
 * Loads Qt's Japanese texts into the application and asks the font database about Japanese
 * coverage, so both functions need the application object to exist.
 */
#include "app/localisation.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>

namespace quorvex {

bool installQtJapaneseTranslations(QCoreApplication &app)
{
    // The application owns the translator, because installing it takes no ownership and it must
    // outlive this call.
    auto *translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ja"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

QByteArray missingJapaneseFontLine()
{
    // A single family listed for Japanese is enough to return nothing.
    if (!QFontDatabase::families(QFontDatabase::Japanese).isEmpty())
        return QByteArray();
    return QByteArrayLiteral("quorvex: 日本語のフォントがないため、文字が表示されません "
                             "(no installed font covers Japanese; "
                             "install the Debian package fonts-ipafont-gothic)\n");
}

} // namespace quorvex
