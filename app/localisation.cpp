#include "app/localisation.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>

#include <fontconfig/fontconfig.h>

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

namespace {

// Asks fontconfig, which every platform that draws text reads its fonts
// from, and not Qt's font database: some platforms ("minimal") fill that
// with no font at all, whatever is installed.
bool installedFontCoversJapanese()
{
    FcPattern *pattern = FcPatternCreate();
    FcLangSet *japanese = FcLangSetCreate();
    FcLangSetAdd(japanese, reinterpret_cast<const FcChar8 *>("ja"));
    FcPatternAddLangSet(pattern, FC_LANG, japanese);
    FcObjectSet *family = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet *fonts = FcFontList(nullptr, pattern, family);
    const bool found = fonts && fonts->nfont > 0;
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(family);
    FcLangSetDestroy(japanese);
    FcPatternDestroy(pattern);
    return found;
}

} // namespace

QByteArray missingJapaneseFontLine()
{
    if (installedFontCoversJapanese())
        return QByteArray();
    return QByteArrayLiteral("quorvex: 日本語のフォントがないため、文字が表示されません "
                             "(no installed font covers Japanese; "
                             "install the Debian package fonts-ipafont-gothic)\n");
}

} // namespace quorvex
