#include "services/cue.h"
#include "sound/cuefolders.h"
#include "sound/sdlcueplayer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <SDL.h>
#include <SDL_mixer.h>

#include <dlfcn.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <utility>

using quorvex::Cue;
using quorvex::cueFileName;
using quorvex::findCueFile;
using quorvex::SdlCuePlayer;

namespace {

const QString soundsDir = QStringLiteral(QUORVEX_SOUNDS_DIR);

struct WavFile {
    bool valid = false;
    int format = 0;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    QByteArray samples;

    double seconds() const { return double(samples.size()) / (rate * channels * (bits / 8)); }
};

// Reads the chunks of a RIFF/WAVE file the way any player would, so a
// damaged header or a missing chunk shows up as invalid.
WavFile parseWav(const QByteArray &bytes)
{
    WavFile wav;
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return wav;
    const auto *raw = reinterpret_cast<const uchar *>(bytes.constData());
    bool haveFormat = false;
    bool haveData = false;
    qsizetype pos = 12;
    while (pos + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(pos, 4);
        const qsizetype size = qFromLittleEndian<quint32>(raw + pos + 4);
        const qsizetype body = pos + 8;
        if (body + size > bytes.size())
            return wav;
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
        pos = body + size + (size & 1);
    }
    wav.valid = haveFormat && haveData && wav.rate > 0 && wav.channels > 0 && wav.bits >= 8;
    return wav;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The shipped file of cue.
QByteArray shippedBytes(Cue cue)
{
    return readAll(QDir(soundsDir).filePath(cueFileName(cue)));
}

// Puts copies of the shipped files of cues into folder, which a test then
// makes the player's only one, so that any other cue is not there.
bool copyShipped(const QString &folder, std::initializer_list<Cue> cues)
{
    for (Cue cue : cues) {
        const QByteArray bytes = shippedBytes(cue);
        if (bytes.isEmpty() || !writeAll(QDir(folder).filePath(cueFileName(cue)), bytes))
            return false;
    }
    return true;
}

double microseconds(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1000.0;
}

bool channelPlaying()
{
    return Mix_Playing(0) != 0;
}

using std::chrono::milliseconds;

// Far more than a working device needs to open, or a cue to start.
constexpr milliseconds kSettleBound{10'000};

// A player whose device has been opened, or has failed to open.
#define SETTLE(player) QVERIFY((player).waitUntilSettled(kSettleBound))

// A generous bound: a cue that is not handed over within it would be felt as
// a stall of the program, however rare.
constexpr qint64 kPlayBoundNs = 50'000'000;

// A RIFF/WAVE file of the given format tag and sample size.
QByteArray waveBytes(quint16 format, quint16 bits, const QByteArray &data)
{
    const quint16 channels = 1;
    const quint32 rate = 22050;
    const quint16 blockAlign = quint16(qMax(1, channels * bits / 8));
    QByteArray fmt(16, '\0');
    auto *f = reinterpret_cast<uchar *>(fmt.data());
    qToLittleEndian<quint16>(format, f);
    qToLittleEndian<quint16>(channels, f + 2);
    qToLittleEndian<quint32>(rate, f + 4);
    qToLittleEndian<quint32>(rate * blockAlign, f + 8);
    qToLittleEndian<quint16>(blockAlign, f + 12);
    qToLittleEndian<quint16>(bits, f + 14);
    const auto sized = [](const char *id, const QByteArray &body) {
        QByteArray chunk(id);
        chunk.append(8 - chunk.size(), '\0');
        qToLittleEndian<quint32>(quint32(body.size()), chunk.data() + 4);
        return chunk + body;
    };
    return sized("RIFF", "WAVE" + sized("fmt ", fmt) + sized("data", data));
}

// Sets environment variables (an empty value unsets one) and puts back what
// was there before.
class EnvironmentOverride {
public:
    template <typename Name>
    explicit EnvironmentOverride(const QList<std::pair<Name, QByteArray>> &values)
    {
        for (const auto &[given, value] : values) {
            const QByteArray name(given);
            saved_.append(
                {name, qEnvironmentVariableIsSet(name.constData()), qgetenv(name.constData())});
            if (value.isEmpty())
                qunsetenv(name.constData());
            else
                qputenv(name.constData(), value);
        }
    }
    ~EnvironmentOverride()
    {
        // Backwards, in case a name was given twice.
        for (auto s = saved_.crbegin(); s != saved_.crend(); ++s) {
            if (s->wasSet)
                qputenv(s->name.constData(), s->value);
            else
                qunsetenv(s->name.constData());
        }
    }
    EnvironmentOverride(const EnvironmentOverride &) = delete;
    EnvironmentOverride &operator=(const EnvironmentOverride &) = delete;

private:
    struct Saved {
        QByteArray name;
        bool wasSet;
        QByteArray value;
    };
    QList<Saved> saved_;
};

// Collects what would reach the terminal of a user who started the program
// from one: anything written to file descriptor 2 by SDL, libasound or
// libpulse, and every Qt message (which the program would print there too).
// Qt messages are still handed on to the test log.
class TerminalOutput {
public:
    TerminalOutput()
    {
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = dup(2);
        if (file_ && saved_ >= 0 && dup2(fileno(file_), 2) >= 0) {
            capturing_ = true;
            messages_ = &qtMessages_;
            previous_ = qInstallMessageHandler(&TerminalOutput::record);
        }
    }
    ~TerminalOutput() { finish(); }
    TerminalOutput(const TerminalOutput &) = delete;
    TerminalOutput &operator=(const TerminalOutput &) = delete;

    bool isCapturing() const { return capturing_; }

    // Stops collecting and returns every line collected.
    QStringList finish()
    {
        if (capturing_) {
            capturing_ = false;
            qInstallMessageHandler(previous_);
            messages_ = nullptr;
            std::fflush(stderr);
            dup2(saved_, 2);
            std::rewind(file_);
            QByteArray written;
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0)
                written.append(buffer, qsizetype(n));
            for (const QByteArray &line : written.split('\n')) {
                if (!line.trimmed().isEmpty())
                    lines_.append(QString::fromLocal8Bit(line));
            }
            lines_ += qtMessages_;
        }
        if (saved_ >= 0) {
            close(saved_);
            saved_ = -1;
        }
        if (file_) {
            std::fclose(file_);
            file_ = nullptr;
        }
        return lines_;
    }

private:
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (messages_)
            messages_->append(QStringLiteral("%1: %2").arg(context.category, message));
        if (previous_)
            previous_(type, context, message);
    }

    static inline QtMessageHandler previous_ = nullptr;
    static inline QStringList *messages_ = nullptr;
    std::FILE *file_ = nullptr;
    int saved_ = -1;
    bool capturing_ = false;
    QStringList qtMessages_;
    QStringList lines_;
};

// Root reads any file whatever its mode. Without these two capabilities, on
// the calling thread only, it is refused like anyone else; access(), which
// looks at the permitted set, still says yes, so it is the player's own open
// that fails.
class WithoutFileOverride {
public:
    WithoutFileOverride()
    {
        if (syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            reduced[CAP_TO_INDEX(cap)].effective &= ~CAP_TO_MASK(cap);
        dropped_ = syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~WithoutFileOverride()
    {
        if (dropped_)
            syscall(SYS_capset, &header_, saved_);
    }
    WithoutFileOverride(const WithoutFileOverride &) = delete;
    WithoutFileOverride &operator=(const WithoutFileOverride &) = delete;

private:
    __user_cap_header_struct header_ = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] = {};
    bool dropped_ = false;
};

bool canOpen(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}

// libasound keeps one error handler for the whole process; a player made
// earlier in this test has replaced it. Putting its own back lets a test see
// what libasound would print in a fresh program. False without libasound.
bool restoreAlsaErrorPrinting()
{
    void *alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!alsa)
        return false;
    using SetHandler = int (*)(void *);
    auto setHandler = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (setHandler)
        setHandler(nullptr);
    dlclose(alsa);
    return setHandler != nullptr;
}

// Makes SDL a client of the PulseAudio server at socket and of nothing else,
// keeping the client library's files in folder rather than in the user's
// home and runtime folders. client.conf in folder forbids autospawn.
QList<std::pair<const char *, QByteArray>> pulseClientEnvironment(const QString &folder,
                                                                  const QString &socket)
{
    const QByteArray dir = QFile::encodeName(folder);
    return {{"SDL_AUDIODRIVER", "pulseaudio"},
            {"PULSE_SERVER", "unix:" + QFile::encodeName(socket)},
            {"PULSE_COOKIE", dir + "/cookie"},
            {"PULSE_CLIENTCONFIG", dir + "/client.conf"},
            {"PULSE_RUNTIME_PATH", dir + "/client-runtime"}};
}

bool writeClientConf(const QString &folder)
{
    // A client that loses its server must not start another.
    return writeAll(QDir(folder).filePath("client.conf"), "autospawn = no\n");
}

// The tests' own sound server, of the kind the machine runs (a private
// PipeWire or PulseAudio), through the harness that the scripted tests use
// too: tests/support/soundserver.py, driven over its standard input.
class PrivateSoundServer {
public:
    explicit PrivateSoundServer(const QString &folder) : folder_(folder) {}
    ~PrivateSoundServer()
    {
        if (harness_.state() != QProcess::NotRunning) {
            harness_.closeWriteChannel(); // the harness stops its server
            if (!harness_.waitForFinished(10000))
                harness_.kill();
        }
    }
    PrivateSoundServer(const PrivateSoundServer &) = delete;
    PrivateSoundServer &operator=(const PrivateSoundServer &) = delete;

    // Empty on success, else why the server is not there.
    QString start()
    {
        QDir dir(folder_);
        if (!dir.mkpath("server"))
            return QStringLiteral("cannot make the server's folder");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PYTHONDONTWRITEBYTECODE", "1");
        harness_.setProcessEnvironment(env);
        harness_.setStandardErrorFile(dir.filePath("harness.log"));
        harness_.start(QStringLiteral(QUORVEX_SYSTEM_PYTHON3),
                       {QStringLiteral(QUORVEX_SOUND_SERVER), "serve", dir.filePath("server")});
        if (!harness_.waitForStarted(5000))
            return QStringLiteral("the harness did not start: ") + harness_.errorString();
        for (;;) {
            const QByteArray line = readLine();
            if (line.isNull())
                return QStringLiteral("the harness ended before its server was ready:\n") + log();
            if (line == "ready")
                return {};
            const QByteArray word = line.left(line.indexOf(' '));
            const QByteArray rest = line.mid(word.size() + 1);
            if (word == "env" && rest.contains('='))
                environment_.append(
                    {rest.left(rest.indexOf('=')), rest.mid(rest.indexOf('=') + 1)});
            else if (word == "socket")
                socket_ = QString::fromLocal8Bit(rest);
            else if (word == "unavailable" || word == "failed")
                return QString::fromLocal8Bit(line);
        }
    }

    // Tells the harness; true once it is done.
    bool freeze() { return command("freeze"); }
    bool thaw() { return command("thaw"); }
    bool kill() { return harness_.state() == QProcess::Running && command("kill"); }
    // A fresh server on the same socket, the old one killed.
    bool restart() { return command("restart"); }

    QList<std::pair<QByteArray, QByteArray>> clientEnvironment() const { return environment_; }
    QString socket() const { return socket_; }

    QString log() const
    {
        return QString::fromLocal8Bit(readAll(QDir(folder_).filePath("server/harness.log")));
    }

private:
    // The harness's next line, without its end; null once it has ended.
    QByteArray readLine()
    {
        while (!harness_.canReadLine()) {
            if (harness_.state() == QProcess::NotRunning || !harness_.waitForReadyRead(20000))
                return harness_.canReadLine() ? readLine() : QByteArray();
        }
        return harness_.readLine().trimmed();
    }

    bool command(const QByteArray &name)
    {
        harness_.write(name + "\n");
        for (QByteArray line = readLine(); !line.isNull(); line = readLine()) {
            if (line == "done " + name)
                return true;
        }
        return false;
    }

    QString folder_;
    QProcess harness_;
    QList<std::pair<QByteArray, QByteArray>> environment_;
    QString socket_;
};

// How many clients are connected to the Unix socket at path: the listening
// socket and the server's end of each connection bear its path.
int connectionsTo(const QString &path)
{
    const QByteArray ending = ' ' + QFile::encodeName(path);
    int lines = 0;
    for (const QByteArray &line : readAll("/proc/net/unix").split('\n'))
        lines += line.endsWith(ending) ? 1 : 0;
    return qMax(0, lines - 1);
}

// Opens the mixer the same way the player does, for decoding without one.
class MixerSession {
public:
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
        if (open_) {
            Mix_CloseAudio();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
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
    void everyShippedSoundIsACue();
    void newCueReplacesSoundingOne();
    void unplayableCueIsSkipped_data();
    void unplayableCueIsSkipped();
    void firstOutcomeIsKept_data();
    void firstOutcomeIsKept();
    void signalsStayWithProgram();
    void playerWithoutAudioDoesNothing_data();
    void playerWithoutAudioDoesNothing();
    void soundServerLostMidSession_data();
    void soundServerLostMidSession();
    void frozenServerHoldsOnlyThePlayersThread_data();
    void frozenServerHoldsOnlyThePlayersThread();
    void soundComesBackWithItsServer_data();
    void soundComesBackWithItsServer();
};

void TestSdlCuePlayer::initTestCase()
{
    // Run by hand, the test should neither need nor disturb a sound card.
    if (!qEnvironmentVariableIsSet("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    QVERIFY2(QDir(soundsDir).exists(), qPrintable(soundsDir));
}

void TestSdlCuePlayer::findCueFileSearchesInOrder_data()
{
    QTest::addColumn<bool>("fileInWork");
    QTest::addColumn<bool>("folderInWork");
    QTest::addColumn<bool>("fileInData");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expectedFolder");

    // One row a line, however long.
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
    QCOMPARE(findCueFile(name, {dir.filePath("work"), dir.filePath("data")}), expected);
}

void TestSdlCuePlayer::shippedCueIsShortCleanPcm_data()
{
    QTest::addColumn<QString>("name");
    // From the program's table, so a cue whose file is not shipped fails.
    for (const quorvex::CueFile &file : quorvex::kCueFiles)
        QTest::newRow(file.fileName) << QString::fromLatin1(file.fileName);
}

void TestSdlCuePlayer::shippedCueIsShortCleanPcm()
{
    QFETCH(QString, name);
    const QString path = soundsDir + "/" + name;
    const WavFile wav = parseWav(readAll(path));
    QVERIFY2(wav.valid, qPrintable(path));
    QCOMPARE(wav.format, 1);
    QCOMPARE(wav.bits, 16);
    QCOMPARE(wav.channels, 1);
    QVERIFY2(wav.seconds() >= 0.2 && wav.seconds() <= 1.5,
             qPrintable(QString::number(wav.seconds())));

    // No sample at full scale (clipping), and silence at both ends (no click).
    const auto *samples = reinterpret_cast<const uchar *>(wav.samples.constData());
    const qsizetype count = wav.samples.size() / 2;
    int peak = 0;
    for (qsizetype i = 0; i < count; ++i)
        peak = qMax(peak, qAbs(int(qFromLittleEndian<qint16>(samples + 2 * i))));
    QVERIFY2(peak > 3000 && peak < 32767, qPrintable(QString::number(peak)));
    QVERIFY(qAbs(qFromLittleEndian<qint16>(samples)) < 300);
    QVERIFY(qAbs(qFromLittleEndian<qint16>(samples + 2 * (count - 1))) < 300);

    MixerSession mixer;
    QVERIFY2(mixer.isOpen(), SDL_GetError());
    Mix_Chunk *chunk = Mix_LoadWAV(QFile::encodeName(path).constData());
    QVERIFY2(chunk, Mix_GetError());
    const auto freeChunk = qScopeGuard([chunk] { Mix_FreeChunk(chunk); });
    int rate = 0;
    Uint16 format = 0;
    int channels = 0;
    QVERIFY(Mix_QuerySpec(&rate, &format, &channels) != 0);
    const double decoded =
        double(chunk->alen) / (rate * channels * (SDL_AUDIO_BITSIZE(format) / 8));
    QVERIFY2(qAbs(decoded - wav.seconds()) < 0.02, qPrintable(QString::number(decoded)));
}

void TestSdlCuePlayer::everyShippedSoundIsACue()
{
    // A sound no cue names is one whose name the table has wrong, or one
    // left behind.
    QStringList named;
    for (Cue cue : quorvex::allCues())
        named << cueFileName(cue);
    named.sort();
    QStringList shipped = QDir(soundsDir).entryList({QStringLiteral("*.wav")}, QDir::Files);
    shipped.sort();
    QCOMPARE(shipped, named);
}

void TestSdlCuePlayer::newCueReplacesSoundingOne()
{
    QElapsedTimer timer;
    timer.start();
    SdlCuePlayer player({soundsDir}, quorvex::allCues());
    qInfo("construction: %.0f us", microseconds(timer));
    SETTLE(player);
    qInfo("device open and cues decoded after %.0f us", microseconds(timer));
    QCOMPARE(player.state(), SdlCuePlayer::State::Ready);
    QCOMPARE(Mix_AllocateChannels(-1), 1);

    timer.start();
    player.PlayCue(Cue::Pinpon);
    qInfo("play of pinpon.wav: %.0f us", microseconds(timer));
    SETTLE(player);
    qInfo("pinpon.wav sounding after %.0f us", microseconds(timer));
    QVERIFY(channelPlaying());
    Mix_Chunk *first = Mix_GetChunk(0);

    player.PlayCue(Cue::EndPinpon);
    SETTLE(player);
    QVERIFY(channelPlaying());
    QVERIFY(Mix_GetChunk(0) != first);

    player.PlayCue(Cue::Pinpon);
    SETTLE(player);
    QVERIFY(channelPlaying());
    QCOMPARE(Mix_GetChunk(0), first);

    timer.start();
    QVERIFY(player.shutDown());
    qInfo("shut down: %.0f us", microseconds(timer));
    QCOMPARE(player.state(), SdlCuePlayer::State::Closed);
    QCOMPARE(SDL_WasInit(SDL_INIT_AUDIO), Uint32(0));
    QCOMPARE(Mix_QuerySpec(nullptr, nullptr, nullptr), 0);
    // Nothing sounds after the end, whoever asks.
    player.PlayCue(Cue::Pinpon);
    QCOMPARE(Mix_QuerySpec(nullptr, nullptr, nullptr), 0);
}

void TestSdlCuePlayer::unplayableCueIsSkipped_data()
{
    // What stands at EndPinpon's file name in the player's only folder:
    // "none", "file" (holding content), "folder", "fifo" or "unreadable" (a
    // good cue, mode 000).
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("content");

    const QByteArray cue = shippedBytes(Cue::Pinpon);
    // One row a line, however long.
    // clang-format off
    QTest::newRow("missing") << "none" << QByteArray();
    QTest::newRow("empty") << "file" << QByteArray("");
    QTest::newRow("truncated") << "file" << cue.left(30);
    QTest::newRow("not a wav") << "file" << QByteArray("Not a sound at all.\n").repeated(50);
    QTest::newRow("codec refused") << "file" << waveBytes(0x55, 0, QByteArray(4000, '\x55'));
    QTest::newRow("too large") << "file" << waveBytes(1, 16, QByteArray(2 * 1024 * 1024, '\0'));
    QTest::newRow("folder") << "folder" << QByteArray();
    // Opening a FIFO waits for a writer: the player must not even try.
    QTest::newRow("fifo") << "fifo" << QByteArray();
    QTest::newRow("unreadable") << "unreadable" << cue;
    // clang-format on
}

void TestSdlCuePlayer::unplayableCueIsSkipped()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);

    // The player looks here only: the shipped EndPinpon must not stand in
    // for the row's. Pinpon is good, to be cut off.
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QVERIFY(copyShipped(work.path(), {Cue::Pinpon}));
    const QString name = cueFileName(Cue::EndPinpon);
    const QString path = work.filePath(name);
    if (kind == "folder")
        QVERIFY(QDir(work.path()).mkdir(name));
    else if (kind == "fifo")
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    else if (kind != "none")
        QVERIFY(writeAll(path, content));

    std::optional<WithoutFileOverride> asAnyUser;
    if (kind == "unreadable") {
        QVERIFY(QFile::setPermissions(path, {}));
        if (canOpen(path))
            asAnyUser.emplace();
        if (canOpen(path))
            QSKIP("this process reads files of mode 000 and cannot give that up");
        // As root the search still finds the file and the open is what
        // fails; for anyone else the search passes over it.
        qInfo("unreadable cue: %s", findCueFile(name, {work.path()}).isEmpty()
                                        ? "passed over by the search"
                                        : "found, then refused by the open");
    }

    TerminalOutput output;
    QVERIFY(output.isCapturing());
    // Made after any capabilities are dropped: its thread, which opens the
    // files, inherits them.
    SdlCuePlayer player({work.path()}, {Cue::Pinpon});
    SETTLE(player);
    QCOMPARE(player.state(), SdlCuePlayer::State::Ready);
    player.PlayCue(Cue::Pinpon);
    SETTLE(player);
    QVERIFY(channelPlaying());

    qint64 took[2] = {};
    bool playing[2] = {};
    for (int attempt = 0; attempt < 2; ++attempt) {
        QElapsedTimer timer;
        timer.start();
        player.PlayCue(Cue::EndPinpon);
        took[attempt] = timer.nsecsElapsed();
        SETTLE(player);
        playing[attempt] = channelPlaying();
    }
    const QStringList printed = output.finish();
    qInfo("play of %s: first %.0f us, second %.0f us", qPrintable(name), took[0] / 1000.0,
          took[1] / 1000.0);
    for (int attempt = 0; attempt < 2; ++attempt) {
        QVERIFY2(took[attempt] < kPlayBoundNs, qPrintable(QString::number(took[attempt])));
        // The sounding cue is cut off, and nothing takes its place.
        QVERIFY(!playing[attempt]);
    }
    QVERIFY2(printed.size() <= 1, qPrintable(printed.join('\n')));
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

    // The player's only folder, where the cue comes and goes.
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString path = work.filePath(cueFileName(Cue::Pinpon));
    const QByteArray cue = shippedBytes(Cue::Pinpon);
    QVERIFY(!cue.isEmpty());
    if (presentAtFirst)
        QVERIFY(writeAll(path, cue));

    SdlCuePlayer player({work.path()}, preloaded ? QList<Cue>{Cue::Pinpon} : QList<Cue>{});
    SETTLE(player);
    QCOMPARE(player.state(), SdlCuePlayer::State::Ready);
    if (preloaded) {
        QVERIFY(!channelPlaying());
    } else {
        player.PlayCue(Cue::Pinpon);
        SETTLE(player);
        QCOMPARE(channelPlaying(), presentAtFirst);
    }

    if (presentAtFirst)
        QVERIFY(QFile::remove(path));
    else
        QVERIFY(writeAll(path, cue));
    player.PlayCue(Cue::Pinpon);
    SETTLE(player);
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
        const auto restore = qScopeGuard([&] { sigaction(number, &saved, nullptr); });

        SdlCuePlayer player({soundsDir}, {});
        SETTLE(player);
        QCOMPARE(player.state(), SdlCuePlayer::State::Ready);
        struct sigaction now = {};
        QCOMPARE(sigaction(number, nullptr, &now), 0);
        QVERIFY2(now.sa_handler == SIG_DFL, qPrintable(QString::number(number)));
    }
}

void TestSdlCuePlayer::playerWithoutAudioDoesNothing_data()
{
    QTest::addColumn<QByteArray>("driver");
    // Lines of an ALSA configuration, or a PulseAudio server that is not there.
    QTest::addColumn<QByteArray>("alsaConfiguration");
    QTest::addColumn<bool>("pulseServerGone");

    // Card 99 exists nowhere, so no real sound card is ever opened.
    const QByteArray noCard = "pcm.!default { type hw card { @func card_inum card 99 } }\n";
    // One row a line, however long.
    // clang-format off
    QTest::newRow("no such driver") << QByteArray("quorvex-no-such-driver") << QByteArray() << false;
    QTest::newRow("PulseAudio without a server") << QByteArray("pulseaudio") << QByteArray() << true;
    QTest::newRow("ALSA without a card") << QByteArray("alsa") << noCard << false;
    // libasound reads its configuration while SDL starts.
    QTest::newRow("ALSA with a damaged configuration") << QByteArray("alsa") << noCard + "pcm.broken { type\n" << false;
    // clang-format on
}

void TestSdlCuePlayer::playerWithoutAudioDoesNothing()
{
    QFETCH(QByteArray, driver);
    QFETCH(QByteArray, alsaConfiguration);
    QFETCH(bool, pulseServerGone);

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QByteArray folder = QFile::encodeName(scratch.path());
    QList<std::pair<const char *, QByteArray>> env = {{"SDL_AUDIODRIVER", driver}};
    if (!alsaConfiguration.isEmpty()) {
        QVERIFY(writeAll(scratch.filePath("asound.conf"), alsaConfiguration));
        env.append({"ALSA_CONFIG_PATH", folder + "/asound.conf"});
        if (!restoreAlsaErrorPrinting())
            QSKIP("libasound.so.2 is not there to print anything");
    }
    if (pulseServerGone) {
        QVERIFY(writeClientConf(scratch.path()));
        env += pulseClientEnvironment(scratch.path(), scratch.filePath("gone"));
    }
    const EnvironmentOverride override(env);

    TerminalOutput output;
    QVERIFY(output.isCapturing());
    QElapsedTimer timer;
    timer.start();
    std::optional<SdlCuePlayer> player(std::in_place, QStringList{soundsDir}, quorvex::allCues());
    const qint64 construction = timer.nsecsElapsed();
    SETTLE(*player);
    const SdlCuePlayer::State state = player->state();
    const Uint32 initialised = SDL_WasInit(SDL_INIT_AUDIO);

    timer.start();
    player->PlayCue(Cue::Pinpon);
    const qint64 played = timer.nsecsElapsed();
    const int mixerOpen = Mix_QuerySpec(nullptr, nullptr, nullptr);
    player.reset();
    const QStringList printed = output.finish();

    qInfo("construction %.0f us, play %.0f us", construction / 1000.0, played / 1000.0);
    QCOMPARE(state, SdlCuePlayer::State::Silent);
    // Nothing was opened behind the failed start.
    QCOMPARE(initialised, Uint32(0));
    QCOMPARE(mixerOpen, 0);
    QVERIFY2(played < kPlayBoundNs, qPrintable(QString::number(played)));
    QVERIFY2(printed.size() <= 1, qPrintable(printed.join('\n')));
}

void TestSdlCuePlayer::soundServerLostMidSession_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("server killed") << int(SIGKILL);
    QTest::newRow("server stops answering") << int(SIGSTOP);
}

void TestSdlCuePlayer::soundServerLostMidSession()
{
    QFETCH(int, signalNumber);

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    PrivateSoundServer server(scratch.path());
    const QString failure = server.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const EnvironmentOverride override(server.clientEnvironment());

    // The player's only folder holds all cues but EndPinpon.
    QTemporaryDir cueFolder;
    QVERIFY(cueFolder.isValid());
    QVERIFY(copyShipped(cueFolder.path(), {Cue::Pinpon, Cue::Logoff}));

    TerminalOutput output;
    QVERIFY(output.isCapturing());
    // The driver is named: the test's environment asks for SDL's dummy one.
    std::optional<SdlCuePlayer> player(std::in_place, QStringList{cueFolder.path()},
                                       QList<Cue>{Cue::Pinpon}, "pulseaudio");
    SETTLE(*player);
    QVERIFY2(player->state() == SdlCuePlayer::State::Ready, qPrintable(server.log()));
    player->PlayCue(Cue::Pinpon);
    SETTLE(*player);
    QVERIFY(channelPlaying());
    // Let the stream run before it is taken away.
    QTest::qSleep(300);

    QVERIFY(signalNumber == SIGKILL ? server.kill() : server.freeze());
    // Whatever happens below, the player must not be closed while the
    // server is stopped, nor the server outlive the test.
    const auto noServer = qScopeGuard([&server] { server.kill(); });
    // Long enough for SDL to see the stream fail, or for its buffers to run
    // dry and the mixer to be asked for nothing for longer than a cue may
    // wait. The player is not told: it finds out at the next cue.
    QTest::qSleep(int(SdlCuePlayer::kLateCueLimit.count()) + 300);

    // A cue already decoded, one decoded now, one that is not there.
    const Cue cues[] = {Cue::Pinpon, Cue::Logoff, Cue::Pinpon, Cue::EndPinpon, Cue::Logoff};
    QList<qint64> took;
    for (Cue cue : cues) {
        QElapsedTimer timer;
        timer.start();
        player->PlayCue(cue);
        took.append(timer.nsecsElapsed());
        QTest::qSleep(50);
    }
    // Either way the device no longer works: the player has given it up.
    QTRY_COMPARE_WITH_TIMEOUT(player->state(), SdlCuePlayer::State::Silent,
                              int(kSettleBound.count()));
    // A server that stopped answering holds up closing the device, which
    // is not what is measured here.
    server.kill();
    QElapsedTimer timer;
    timer.start();
    QVERIFY(player->shutDown(milliseconds(5000)));
    const qint64 destruction = timer.nsecsElapsed();
    player.reset();
    const QStringList printed = output.finish();

    for (int i = 0; i < took.size(); ++i) {
        qInfo("play of %s after the loss: %.0f us", qPrintable(QString(cueFileName(cues[i]))),
              took[i] / 1000.0);
        QVERIFY2(took[i] < kPlayBoundNs, qPrintable(QString::number(took[i])));
    }
    qInfo("destruction: %.0f us", destruction / 1000.0);
    QVERIFY2(destruction < 5'000'000'000, qPrintable(QString::number(destruction)));
    QVERIFY2(printed.size() <= 1, qPrintable(printed.join('\n')));
}

void TestSdlCuePlayer::frozenServerHoldsOnlyThePlayersThread_data()
{
    // What follows the freeze: the server answers again, or the player is
    // shut down while it still does not.
    QTest::addColumn<bool>("thaw");
    QTest::newRow("server answers again") << true;
    QTest::newRow("shut down while frozen") << false;
}

void TestSdlCuePlayer::frozenServerHoldsOnlyThePlayersThread()
{
    QFETCH(bool, thaw);

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    PrivateSoundServer server(scratch.path());
    const QString failure = server.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const EnvironmentOverride override(server.clientEnvironment());
    // However the test ends, the server must not stay stopped.
    const auto noServer = qScopeGuard([&server] { server.kill(); });
    QVERIFY(server.freeze());

    TerminalOutput output;
    QVERIFY(output.isCapturing());
    QElapsedTimer timer;
    timer.start();
    SdlCuePlayer player({soundsDir}, quorvex::allCues(), "pulseaudio");
    const qint64 construction = timer.nsecsElapsed();
    // Long enough for the connection to be made and its answer awaited.
    QTest::qSleep(300);
    const SdlCuePlayer::State whileFrozen = player.state();
    timer.start();
    player.PlayCue(Cue::Pinpon);
    const qint64 played = timer.nsecsElapsed();

    qInfo("construction %.0f us, play %.0f us", construction / 1000.0, played / 1000.0);
    QVERIFY2(construction < kPlayBoundNs, qPrintable(QString::number(construction)));
    QVERIFY2(played < kPlayBoundNs, qPrintable(QString::number(played)));
    QCOMPARE(whileFrozen, SdlCuePlayer::State::Opening);

    if (thaw) {
        // The server answers only once the cue asked for could no longer
        // start in time.
        QTest::qSleep(int(SdlCuePlayer::kLateCueLimit.count()) + 200);
        QVERIFY(server.thaw());
        SETTLE(player);
        QCOMPARE(player.state(), SdlCuePlayer::State::Ready);
        // The cue asked for while the device was opening was dropped, not
        // kept to sound late.
        QVERIFY(!channelPlaying());
        player.PlayCue(Cue::Logoff);
        SETTLE(player);
        QVERIFY(channelPlaying());
        // A server just woken takes its time to let go of the stream (1.7 s
        // measured); the player waits for it when asked to.
        QVERIFY(player.shutDown(kSettleBound));
    } else {
        timer.start();
        const bool closed = player.shutDown(milliseconds(300));
        const qint64 waited = timer.nsecsElapsed();
        QVERIFY(!closed);
        QVERIFY2(waited < 1'000'000'000, qPrintable(QString::number(waited)));
        // The thread left behind finishes by itself once the server lets
        // go; later tests need SDL to themselves again.
        server.kill();
        QTRY_VERIFY_WITH_TIMEOUT(player.state() == SdlCuePlayer::State::Silent ||
                                     player.state() == SdlCuePlayer::State::Closed,
                                 kSettleBound.count());
    }
    QCOMPARE(SDL_WasInit(SDL_INIT_AUDIO), Uint32(0));
    const QStringList printed = output.finish();
    QVERIFY2(printed.size() <= 1, qPrintable(printed.join('\n')));
}

void TestSdlCuePlayer::soundComesBackWithItsServer_data()
{
    // Whether the server is there when the player starts: if so it is
    // killed and a fresh one started on its socket; if not it starts later.
    QTest::addColumn<bool>("serverAtFirst");
    QTest::newRow("server restarted") << true;
    QTest::newRow("server started after the player") << false;
}

void TestSdlCuePlayer::soundComesBackWithItsServer()
{
    QFETCH(bool, serverAtFirst);

    // Short, for the 108 bytes a socket's path may take.
    QTemporaryDir scratch(QDir::tempPath() + "/qcb-XXXXXX");
    QVERIFY(scratch.isValid());
    PrivateSoundServer server(scratch.path());
    const auto noServer = qScopeGuard([&server] { server.kill(); });
    // Where the player is told its server is: a link to the server's socket,
    // made once the server is there, as a server makes its socket.
    const QString socket = scratch.filePath("native");
    const auto startServer = [&]() -> QString {
        const QString failure = server.start();
        if (!failure.isEmpty())
            return failure;
        return QFile::link(server.socket(), socket) ? QString() : "cannot link " + socket;
    };
    if (serverAtFirst) {
        const QString failure = startServer();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    QVERIFY(writeClientConf(scratch.path()));
    const EnvironmentOverride override(pulseClientEnvironment(scratch.path(), socket));

    TerminalOutput output;
    QVERIFY(output.isCapturing());
    std::optional<SdlCuePlayer> player(std::in_place, QStringList{soundsDir},
                                       QList<Cue>{Cue::Pinpon});
    SETTLE(*player);
    // The device was tried by now, and is tried again for a cue after this.
    QElapsedTimer sinceTried;
    sinceTried.start();
    if (serverAtFirst) {
        QVERIFY2(player->state() == SdlCuePlayer::State::Ready, qPrintable(server.log()));
        player->PlayCue(Cue::Pinpon);
        SETTLE(*player);
        QVERIFY(channelPlaying());
        QVERIFY(server.restart());
    } else {
        QCOMPARE(player->state(), SdlCuePlayer::State::Silent);
        const QString failure = startServer();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    // The harness's own probe of the new socket may take a moment to go.
    QTRY_COMPARE_WITH_TIMEOUT(connectionsTo(server.socket()), 0, int(kSettleBound.count()));

    QTest::qSleep(
        int(qMax<qint64>(0, SdlCuePlayer::kReopenInterval.count() + 100 - sinceTried.elapsed())));
    player->PlayCue(Cue::Pinpon);
    SETTLE(*player);
    QCOMPARE(player->state(), SdlCuePlayer::State::Ready);
    QVERIFY(channelPlaying());
    // On the server that is there now.
    QVERIFY(connectionsTo(server.socket()) > 0);
    QVERIFY(player->shutDown(kSettleBound));
    player.reset();
    const QStringList printed = output.finish();
    QVERIFY2(printed.size() <= 1, qPrintable(printed.join('\n')));
}

QTEST_GUILESS_MAIN(TestSdlCuePlayer)
#include "tst_sdlcueplayer.moc"
