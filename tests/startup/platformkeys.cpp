// Prints the names of the platforms Qt has, sorted, one a line: the keys
// in the metadata of each platform plugin in Qt's plugin folders, read the
// way Qt's own plugin loader reads them, without loading a plugin. The
// start-up test compares the program's line with this account, which does
// not go through the message Qt gives when no platform starts.
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList keys;
    for (const QString &folder : QCoreApplication::libraryPaths()) {
        const QDir platforms(folder + QStringLiteral("/platforms"));
        for (const QString &file : platforms.entryList(QDir::Files)) {
            const QJsonObject metaData = QPluginLoader(platforms.filePath(file)).metaData();
            if (!metaData.value(QStringLiteral("IID"))
                     .toString()
                     .startsWith(QStringLiteral(
                         "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface")))
                continue;
            const QJsonArray fileKeys = metaData.value(QStringLiteral("MetaData"))
                                            .toObject()
                                            .value(QStringLiteral("Keys"))
                                            .toArray();
            for (const QJsonValue &key : fileKeys)
                keys << key.toString().toLower();
        }
    }
    keys.sort();
    keys.removeDuplicates();
    for (const QString &key : keys)
        std::printf("%s\n", qPrintable(key));
    return keys.isEmpty() ? 1 : 0;
}
