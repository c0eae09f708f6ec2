#include "localisation.h"

#include <QCoreApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>

namespace quorvex {

void installJapaneseFontSubstitutes()
{
    const QStringList faces = {
        QStringLiteral("IPAPGothic"),         QStringLiteral("IPAexGothic"),
        QStringLiteral("VL PGothic"),         QStringLiteral("Noto Sans CJK JP"),
        QStringLiteral("Source Han Sans JP"), QStringLiteral("TakaoPGothic"),
        QStringLiteral("IPAGothic"),
    };
    // Qt tries the faces in the order of the list, so the preferred ones come first.
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"), faces);
}

bool installQtJapaneseTranslations(QCoreApplication &app)
{
    auto *translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ja"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    // Installing does not pass ownership: the translator lives on as a child of the application.
    return QCoreApplication::installTranslator(translator);
}

} // namespace quorvex
