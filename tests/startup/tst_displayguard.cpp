#include "displayguard.h"

#include <QLoggingCategory>
#include <QTest>

#include <string>
#include <vector>

Q_LOGGING_CATEGORY(lcGuardTest, "quorvex.guardtest")

namespace {

struct Seen {
    QtMsgType type;
    QString category;
    QString text;
};

std::vector<Seen> seen;

void record(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    seen.push_back({type, QString::fromLatin1(context.category), text});
}

} // namespace

class TestDisplayGuard : public QObject {
    Q_OBJECT

private slots:
    void heldMessagesReachThePreviousHandlerOnRelease()
    {
        seen.clear();
        const QtMessageHandler testlib = qInstallMessageHandler(record);
        {
            quorvex::DisplayGuard guard;
            qWarning("first");
            qCWarning(lcGuardTest, "second");
            QCOMPARE(seen.size(), size_t(0));
            guard.release();
            QCOMPARE(seen.size(), size_t(2));
            qWarning("after");
        }
        qInstallMessageHandler(testlib);

        QCOMPARE(seen.size(), size_t(3));
        QCOMPARE(seen[0].type, QtWarningMsg);
        QCOMPARE(seen[0].text, QStringLiteral("first"));
        QCOMPARE(seen[1].category, QStringLiteral("quorvex.guardtest"));
        QCOMPARE(seen[1].text, QStringLiteral("second"));
        QCOMPARE(seen[2].text, QStringLiteral("after"));
    }

    void theLineNamesTheDisplayOnOneLine()
    {
        const std::string set = quorvex::noDisplayLine(":987");
        QVERIFY(set.find("DISPLAY=:987") != std::string::npos);
        QVERIFY(set.find("display") != std::string::npos);
        QVERIFY(quorvex::noDisplayLine(nullptr).find("DISPLAY is not set") != std::string::npos);
        QVERIFY(quorvex::noDisplayLine(":1\nx\r").find_first_of("\r\n") == std::string::npos);
    }
};

QTEST_GUILESS_MAIN(TestDisplayGuard)
#include "tst_displayguard.moc"
