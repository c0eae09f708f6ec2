#pragma once

#include "services/dialogs.h"

namespace quorvex {

// The boxes as Qt dialogs, owned by the window the program shows (the
// active one if there were several) and centred on it, and wide enough
// for the window manager to show their whole title. Their standard
// buttons read in Japanese once installQtJapaneseTranslations() has run.
class QtDialogs final : public Dialogs {
public:
    QString inputBox(const QString &prompt, const QString &title,
                     const QString &defaultText) override;
    std::int16_t yesNoBox(const QString &prompt, const QString &title) override;
};

} // namespace quorvex
