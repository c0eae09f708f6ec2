/*
 * Checks the cue player against the real SDL mixer, along with the search for cue files and the
 * sound files themselves. Small helpers read and write files, parse WAV headers and ask the mixer
 * what channel 0 is doing; the tests then drive a player and look at SDL's own state rather than
 * the player's. That state is global to the process, so a player or mixer session lives in a local
 * scope and must be gone before the next test opens audio. The measured times are only printed, so
 * a slow machine fails nothing.
 */
#include "sdlcueplayer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <SDL.h>
#include <SDL_mixer.h>

#include <csignal>

using quorvex::findCueFile;
using quorvex::SdlCuePlayer;

namespace {

// The macro must expand to a string literal, since QStringLiteral accepts nothing else; the build
// has to define it.
const QString soundsDir = QStringLiteral(QUORVEX_SOUNDS_DIR);

// What parseWav found. Parsing may stop halfway with some fields already set, so valid must be
// checked before the others are used.
struct WavFile {
    bool valid = false;
    int format = 0;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    QByteArray samples;

    // Bytes divided by bytes per second: 44100 bytes of mono 16-bit sound at 22050 Hz give 44100 /
    // (22050 * 1 * 2) = 1 second. Call it only on a valid file, where the divisor is above zero.
    double seconds() const { return double(samples.size()) / (rate * channels * (bits / 8)); }
};

// Reads the chunks of a RIFF/WAVE file the way any player would, so a
// damaged header or a missing chunk shows up as invalid.
WavFile parseWav(const QByteArray &bytes)
{
    WavFile wav;
    // The 12 bytes are the RIFF mark, a length and the WAVE mark. The length is not compared with
    // the file's real size; the chunks below are.
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return wav;
    const auto *raw = reinterpret_cast<const uchar *>(bytes.constData());
    bool haveFormat = false;
    bool haveData = false;
    qsizetype pos = 12;
    // A chunk needs 8 bytes for its name and size, so up to 7 stray bytes at the end are ignored.
    while (pos + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(pos, 4);
        const qsizetype size = qFromLittleEndian<quint32>(raw + pos + 4);
        const qsizetype body = pos + 8;
        // A chunk that claims more bytes than are left means a cut-off file. Returning here leaves
        // valid false and keeps the reads below inside the buffer.
        if (body + size > bytes.size())
            return wav;
        // Longer format chunks are accepted too, since the fields read here all lie in the first
        // 16 bytes.
        if (id == "fmt " && size >= 16) {
            wav.format = qFromLittleEndian<quint16>(raw + body);
            wav.channels = qFromLittleEndian<quint16>(raw + body + 2);
            wav.rate = int(qFromLittleEndian<quint32>(raw + body + 4));
            wav.bits = qFromLittleEndian<quint16>(raw + body + 14);
            haveFormat = true;
        } else if (id == "data") {
            wav.samples = bytes.mid(body, size);
            haveData = true;
        }
        // Chunks start at even offsets, and an odd size is followed by a padding byte it does not
        // count: a body at 20 with size 5 puts the next chunk at 20 + 5 + 1 = 26.
        pos = body + size + (size & 1);
    }
    // The chunks may come in either order, so both are checked only at the end. At least 8 bits
    // keeps bits / 8 from being zero in seconds().
    wav.valid = haveFormat && haveData && wav.rate > 0 && wav.channels > 0 && wav.bits >= 8;
    return wav;
}

// A file that cannot be opened reads as empty, which parseWav then reports as invalid.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writing no bytes still creates the file and counts as success, which the empty cue relies on.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

double microseconds(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1000.0;
}

// Looking at channel 0 is enough because the player keeps a single channel, as
// newCueReplacesSoundingOne checks.
bool channelPlaying()
{
    return Mix_Playing(0) != 0;
}

// Opens the mixer the same way the player does, for decoding without one.
class MixerSession {
public:
    // SDL counts the starts of a subsystem, so a failed open gives its start back here. Otherwise
    // audio would stay initialised and break the later SDL_WasInit checks.
    MixerSession()
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return;
        open_ = Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0;
        if (!open_)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    ~MixerSession()
    {
        // Undoes the constructor in reverse order, and only when it succeeded: the mixer closes
        // while the audio subsystem it plays through is still up.
        if (open_) {
            Mix_CloseAudio();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
    // A copy would close the mixer and give back the audio subsystem a second time.
    MixerSession(const MixerSession &) = delete;
    MixerSession &operator=(const MixerSession &) = delete;

    bool isOpen() const { return open_; }

private:
    bool open_ = false;
};

} // namespace

class TestSdlCuePlayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void findCueFileSearchesInOrder_data();
    void findCueFileSearchesInOrder();
    void shippedCueIsShortCleanPcm_data();
    void shippedCueIsShortCleanPcm();
    void newCueReplacesSoundingOne();
    void unplayableCueIsSkipped_data();
    void unplayableCueIsSkipped();
    void firstOutcomeIsKept_data();
    void firstOutcomeIsKept();
    void signalsStayWithProgram();
    void playerWithoutAudioDoesNothing();
};

void TestSdlCuePlayer::initTestCase()
{
    // Run by hand, the test should neither need nor disturb a sound card.
    if (!qEnvironmentVariableIsSet("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    // A failure in initTestCase makes Qt Test skip the test functions, so a wrong folder shows up
    // once instead of as many missing cues.
    QVERIFY2(QDir(soundsDir).exists(), qPrintable(soundsDir));
}

void TestSdlCuePlayer::findCueFileSearchesInOrder_data()
{
    QTest::addColumn<bool>("fileInWork");
    QTest::addColumn<bool>("folderInWork");
    QTest::addColumn<bool>("fileInData");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expectedFolder");

    // clang-format off
    QTest::newRow("working folder first") << true << false << true << "pinpon.wav" << "work";
    QTest::newRow("data folder next") << false << false << true << "pinpon.wav" << "data";
    QTest::newRow("folder named like cue") << false << true << true << "pinpon.wav" << "data";
    QTest::newRow("nowhere") << false << false << false << "pinpon.wav" << "";
    QTest::newRow("folder only") << false << true << false << "pinpon.wav" << "";
    // The file exists at work/sub/pinpon.wav, yet a path is never followed.
    QTest::newRow("name with slash") << true << false << true << "sub/pinpon.wav" << "";
    QTest::newRow("leading dots") << true << false << true << "../data/pinpon.wav" << "";
    // clang-format on
}

void TestSdlCuePlayer::findCueFileSearchesInOrder()
{
    QFETCH(bool, fileInWork);
    QFETCH(bool, folderInWork);
    QFETCH(bool, fileInData);
    QFETCH(QString, name);
    QFETCH(QString, expectedFolder);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QDir dir(root.path());
    QVERIFY(dir.mkpath("work/sub") && dir.mkpath("data"));
    // The copy in the subfolder gives the name with a slash a real file to find, so an empty
    // answer there shows a refusal and not just a missing file.
    if (fileInWork) {
        QVERIFY(writeAll(dir.filePath("work/pinpon.wav"), "w"));
        QVERIFY(writeAll(dir.filePath("work/sub/pinpon.wav"), "w"));
    }
    if (folderInWork)
        QVERIFY(dir.mkpath("work/pinpon.wav"));
    if (fileInData)
        QVERIFY(writeAll(dir.filePath("data/pinpon.wav"), "d"));

    const QString expected =
        expectedFolder.isEmpty() ? QString() : dir.absoluteFilePath(expectedFolder + "/" + name);
    // The order of the list is the order of the search. A null and an empty QString compare equal,
    // so the rows that find nothing can expect either.
    QCOMPARE(findCueFile(name, {dir.filePath("work"), dir.filePath("data")}), expected);
}

void TestSdlCuePlayer::shippedCueIsShortCleanPcm_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("pinpon") << "pinpon.wav";
    QTest::newRow("endpinpon") << "endpinpon.wav";
    QTest::newRow("logoff") << "logoff.wav";
}

void TestSdlCuePlayer::shippedCueIsShortCleanPcm()
{
    QFETCH(QString, name);
    const QString path = soundsDir + "/" + name;
    const WavFile wav = parseWav(readAll(path));
    QVERIFY2(wav.valid, qPrintable(path));
    // Format 1 is plain PCM, and with 16 bits and one channel a sample is exactly two bytes, which
    // the loop below depends on.
    QCOMPARE(wav.format, 1);
    QCOMPARE(wav.bits, 16);
    QCOMPARE(wav.channels, 1);
    QVERIFY2(wav.seconds() >= 0.2 && wav.seconds() <= 1.5,
             qPrintable(QString::number(wav.seconds())));

    // No sample at full scale (clipping), and silence at both ends (no click).
    const auto *samples = reinterpret_cast<const uchar *>(wav.samples.constData());
    const qsizetype count = wav.samples.size() / 2;
    // Samples are widened to int before qAbs, so -32768 becomes 32768 and fails the upper bound
    // instead of overflowing. The lower bound catches a file that is nearly silent.
    int peak = 0;
    for (qsizetype i = 0; i < count; ++i)
        peak = qMax(peak, qAbs(int(qFromLittleEndian<qint16>(samples + 2 * i))));
    QVERIFY2(peak > 3000 && peak < 32767, qPrintable(QString::number(peak)));
    // Reading the first and last sample needs at least one to exist, which the minimum length of
    // 0.2 seconds has already ensured.
    QVERIFY(qAbs(qFromLittleEndian<qint16>(samples)) < 300);
    QVERIFY(qAbs(qFromLittleEndian<qint16>(samples + 2 * (count - 1))) < 300);

    // Mix_LoadWAV converts to the format of the open device, so a mixer must be open first. It is
    // declared before the chunk's guard and so closes after the chunk has been freed.
    MixerSession mixer;
    QVERIFY2(mixer.isOpen(), SDL_GetError());
    Mix_Chunk *chunk = Mix_LoadWAV(QFile::encodeName(path).constData());
    QVERIFY2(chunk, Mix_GetError());
    const auto freeChunk = qScopeGuard([chunk] { Mix_FreeChunk(chunk); });
    int rate = 0;
    Uint16 format = 0;
    int channels = 0;
    // The device may have been opened with other values than were asked for, so the real ones are
    // fetched for the sum below.
    QVERIFY(Mix_QuerySpec(&rate, &format, &channels) != 0);
    // The chunk's length is in bytes of the device's format: one second at 44100 Hz, stereo and 16
    // bits is 176400 / (44100 * 2 * 2) = 1. Resampling may shift the end a little, hence the
    // tolerance.
    const double decoded =
        double(chunk->alen) / (rate * channels * (SDL_AUDIO_BITSIZE(format) / 8));
    QVERIFY2(qAbs(decoded - wav.seconds()) < 0.02, qPrintable(QString::number(decoded)));
}

void TestSdlCuePlayer::newCueReplacesSoundingOne()
{
    QElapsedTimer timer;
    timer.start();
    {
        // The player gets a block of its own so that its destructor runs before the checks after
        // it, and can be timed.
        SdlCuePlayer player({soundsDir});
        qInfo("construction: %.0f us", microseconds(timer));
        QVERIFY(player.isEnabled());
        // An argument of -1 changes nothing and returns the number of channels. With just one, a
        // new cue has to take the place of the old.
        QCOMPARE(Mix_AllocateChannels(-1), 1);

        timer.start();
        player.play("pinpon.wav");
        qInfo("first play of pinpon.wav: %.0f us", microseconds(timer));
        QVERIFY(channelPlaying());
        // Kept only to compare addresses. Getting the same chunk back on the third play shows that
        // the loaded sound was reused and not read from disk again.
        Mix_Chunk *first = Mix_GetChunk(0);

        player.play("endpinpon.wav");
        QVERIFY(channelPlaying());
        QVERIFY(Mix_GetChunk(0) != first);

        timer.start();
        player.play("pinpon.wav");
        qInfo("repeated play of pinpon.wav: %.0f us", microseconds(timer));
        QVERIFY(channelPlaying());
        QCOMPARE(Mix_GetChunk(0), first);
        // Restarted as the last statement of the block, so the time printed below is that of the
        // destructor.
        timer.start();
    }
    qInfo("destruction: %.0f us", microseconds(timer));
    // Both must be released: the audio subsystem is no longer initialised, and Mix_QuerySpec
    // returns 0 when no device is open.
    QCOMPARE(SDL_WasInit(SDL_INIT_AUDIO), Uint32(0));
    QCOMPARE(Mix_QuerySpec(nullptr, nullptr, nullptr), 0);
}

void TestSdlCuePlayer::unplayableCueIsSkipped_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("asFolder");

    const QByteArray cue = readAll(soundsDir + "/pinpon.wav");
    QTest::newRow("missing") << "nosuch.wav" << QByteArray() << false;
    // An empty array that is not null: the test writes a file for it, while the null array of the
    // missing row writes none.
    QTest::newRow("empty") << "empty.wav" << QByteArray("") << false;
    // Thirty bytes cannot hold a whole WAV header, which takes at least 12 + 8 + 16 + 8 = 44 bytes
    // up to the first sample.
    QTest::newRow("truncated") << "truncated.wav" << cue.left(30) << false;
    QTest::newRow("not a wav") << "text.wav" << QByteArray("Not a sound at all.\n").repeated(50)
                               << false;
    QTest::newRow("folder") << "folder.wav" << QByteArray() << true;
}

void TestSdlCuePlayer::unplayableCueIsSkipped()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, asFolder);

    QTemporaryDir work;
    QVERIFY(work.isValid());
    if (asFolder)
        QVERIFY(QDir(work.path()).mkdir(name));
    else if (!content.isNull())
        QVERIFY(writeAll(work.filePath(name), content));

    // The temporary folder is searched first, while the good cue comes from the sounds folder.
    SdlCuePlayer player({work.path(), soundsDir});
    QVERIFY(player.isEnabled());
    // A cue has to be sounding first, or the silence after the bad one would prove nothing.
    player.play("pinpon.wav");
    QVERIFY(channelPlaying());

    // The second attempt covers a name that has already failed once; by then the channel is
    // silent, and it must stay so.
    for (const char *attempt : {"first", "second"}) {
        QElapsedTimer timer;
        timer.start();
        player.play(name);
        qInfo("%s play of %s: %.0f us", attempt, qPrintable(name), microseconds(timer));
        // The sounding cue is cut off, and nothing takes its place.
        QVERIFY(!channelPlaying());
    }
}

void TestSdlCuePlayer::firstOutcomeIsKept_data()
{
    QTest::addColumn<bool>("presentAtFirst");
    QTest::addColumn<bool>("preloaded");
    QTest::newRow("played cue outlives its file") << true << false;
    QTest::newRow("preloaded cue outlives its file") << true << true;
    QTest::newRow("missing cue stays skipped") << false << false;
}

void TestSdlCuePlayer::firstOutcomeIsKept()
{
    QFETCH(bool, presentAtFirst);
    QFETCH(bool, preloaded);

    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString path = work.filePath("cue.wav");
    const QByteArray cue = readAll(soundsDir + "/pinpon.wav");
    if (presentAtFirst)
        QVERIFY(writeAll(path, cue));

    SdlCuePlayer player({work.path()});
    QVERIFY(player.isEnabled());
    // Preloading must fetch the cue without sounding it, and counts as the first outcome just as
    // playing does.
    if (preloaded) {
        player.preload("cue.wav");
        QVERIFY(!channelPlaying());
    } else {
        player.play("cue.wav");
        QCOMPARE(channelPlaying(), presentAtFirst);
    }

    // The file's presence is turned round, so a player that looked at the disk again would now
    // give the opposite result.
    if (presentAtFirst)
        QVERIFY(QFile::remove(path));
    else
        QVERIFY(writeAll(path, cue));
    QElapsedTimer timer;
    timer.start();
    player.play("cue.wav");
    qInfo("play after the first outcome: %.0f us", microseconds(timer));
    // Sound left over from the first play cannot hide a failure here, since a cue that cannot be
    // played cuts off the one sounding.
    QCOMPARE(channelPlaying(), presentAtFirst);
}

void TestSdlCuePlayer::signalsStayWithProgram()
{
    // SDL only takes a signal whose handler is still the default one, so
    // start from there and forget any earlier setting of the hint.
    SDL_ResetHint(SDL_HINT_NO_SIGNAL_HANDLERS);
    for (int number : {SIGINT, SIGTERM}) {
        struct sigaction saved = {};
        struct sigaction plain = {};
        plain.sa_handler = SIG_DFL;
        QCOMPARE(sigaction(number, &plain, &saved), 0);
        // The check macros return from the function on failure, so the old handler is put back by
        // a guard. Being declared before the player, it runs after the player is gone.
        const auto restore = qScopeGuard([&] { sigaction(number, &saved, nullptr); });

        SdlCuePlayer player({soundsDir});
        QVERIFY(player.isEnabled());
        // Read while the player still exists, because a handler installed by SDL could be removed
        // again when audio shuts down.
        struct sigaction now = {};
        QCOMPARE(sigaction(number, nullptr, &now), 0);
        QVERIFY2(now.sa_handler == SIG_DFL, qPrintable(QString::number(number)));
    }
}

void TestSdlCuePlayer::playerWithoutAudioDoesNothing()
{
    // qgetenv alone cannot tell an unset variable from an empty one reliably through its content,
    // so whether it was set is remembered separately and an unset one is removed again.
    const bool wasSet = qEnvironmentVariableIsSet("SDL_AUDIODRIVER");
    const QByteArray previous = qgetenv("SDL_AUDIODRIVER");
    const auto restore = qScopeGuard([&] {
        if (wasSet)
            qputenv("SDL_AUDIODRIVER", previous);
        else
            qunsetenv("SDL_AUDIODRIVER");
    });
    // No SDL driver has this name, so starting audio fails whatever hardware the machine has. It
    // must be set before the player is constructed.
    qputenv("SDL_AUDIODRIVER", "quorvex-no-such-driver");

    QElapsedTimer timer;
    timer.start();
    SdlCuePlayer player({soundsDir});
    qInfo("construction without a driver: %.0f us", microseconds(timer));
    QVERIFY(!player.isEnabled());
    // A failed start must leave no initialised subsystem behind, and play() below must not try to
    // start one.
    QCOMPARE(SDL_WasInit(SDL_INIT_AUDIO), Uint32(0));

    timer.start();
    player.play("pinpon.wav");
    qInfo("play without a driver: %.0f us", microseconds(timer));
    // Nothing was opened behind the failed start.
    QCOMPARE(SDL_WasInit(SDL_INIT_AUDIO), Uint32(0));
    QCOMPARE(Mix_QuerySpec(nullptr, nullptr, nullptr), 0);
}

QTEST_GUILESS_MAIN(TestSdlCuePlayer)
#include "tst_sdlcueplayer.moc"
