#pragma once

#include <QStringView>

namespace quorvex {

// The run's fixed texts: the questions, their titles, the quit question and
// the label prefixes. The program and its tests read them from here, so a
// text changed here changes everywhere at once.
namespace RunText {
constexpr QStringView experimentsPrompt =
    u"何回実験しますか？（１以上、１００００以下の整数を入力してください．．．）";
constexpr QStringView experimentsTitle = u"実験回数の設定";
constexpr QStringView pointsPrompt =
    u"何個の点を打ちますか？（１０以上、１００００以下の整数を入力してください．．．）";
constexpr QStringView pointsTitle = u"打つ点の個数の設定";

// Asked after an empty or cancelled answer, and by Exit.
constexpr QStringView quitPrompt = u"終了していいですか？";
constexpr QStringView quitTitleInRun = u"確認";
constexpr QStringView quitTitleOnExit = u" モンテカルロ法によるπの近似";

constexpr QStringView stopHint = u"［中止］をクリックすると止まります．．．";

// Each label's text is its prefix, then the number.
constexpr QStringView plottedPrefix = u"打った点の総数＝";
constexpr QStringView plottedSeparator = u" / ";
constexpr QStringView insidePrefix = u"円の内に入った点の個数＝";
constexpr QStringView pointEstimatePrefix = u"各実験のπの近似値＝";
constexpr QStringView averagePrefix = u"πの近似値の平均＝";

// What a screen reader is told when a run ends: how it ended, then the
// experiments finished and their average.
constexpr QStringView resultCompleted = u"実験が終わりました。実験 ";
constexpr QStringView resultStopped = u"中止しました。終わった実験 ";
constexpr QStringView resultCount = u" 回、";
constexpr QStringView resultStoppedAtOnce = u"中止しました。終わった実験はありません";
} // namespace RunText

} // namespace quorvex
