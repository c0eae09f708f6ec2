#pragma once

#include <QLatin1StringView>
#include <QList>

#include <cstddef>
#include <iterator>

namespace quorvex {

// The sounds the program plays, named after their files.
enum class Cue {
    Pinpon,    // a button pressed
    EndPinpon, // the question whether to end the program
    Logoff,    // the last experiment of a run done
};

struct CueFile {
    Cue cue;
    const char *fileName; // a bare name, looked for in the cue folders
};

// The one place a cue's file is named: a name mistyped anywhere else would
// be a cue that never sounds, and no one would notice. In the order of the
// enumeration, every cue once.
inline constexpr CueFile kCueFiles[] = {
    {Cue::Pinpon, "pinpon.wav"},
    {Cue::EndPinpon, "endpinpon.wav"},
    {Cue::Logoff, "logoff.wav"},
};

namespace cue_detail {

// No default: a cue added to the enumeration is a warning (-Wswitch), an
// error with warnings as errors, until it is placed here, and then the
// table must end with it.
constexpr bool isLastCue(Cue cue)
{
    switch (cue) {
    case Cue::Pinpon:
    case Cue::EndPinpon:
        return false;
    case Cue::Logoff:
        return true;
    }
    return false;
}

constexpr bool tableHoldsEveryCueInOrder()
{
    constexpr std::size_t count = std::size(kCueFiles);
    for (std::size_t i = 0; i < count; ++i) {
        if (kCueFiles[i].cue != Cue(i) || !kCueFiles[i].fileName || !*kCueFiles[i].fileName)
            return false;
    }
    return isLastCue(kCueFiles[count - 1].cue);
}

} // namespace cue_detail

static_assert(cue_detail::tableHoldsEveryCueInOrder(),
              "kCueFiles must name a file for every Cue, in the enumeration's order");

constexpr QLatin1StringView cueFileName(Cue cue)
{
    return QLatin1StringView(kCueFiles[std::size_t(cue)].fileName);
}

// Every cue, in the table's order.
inline QList<Cue> allCues()
{
    QList<Cue> cues;
    cues.reserve(qsizetype(std::size(kCueFiles)));
    for (const CueFile &file : kCueFiles)
        cues.append(file.cue);
    return cues;
}

} // namespace quorvex
