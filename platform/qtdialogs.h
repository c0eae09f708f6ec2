#pragma once

#include "dialogs.h"

namespace quorvex {

// The boxes as Qt dialogs, owned by the program's active window, at the
// platform's default position. Their standard buttons read in Japanese
// once installQtJapaneseTranslations() has run.
class QtDialogs final : public Dialogs {
public:
    QString inputBox(const QString &prompt, const QString &title,
                     const QString &defaultText) override;
    std::int16_t yesNoBox(const QString &prompt, const QString &title) override;
};

} // namespace quorvex
