#include "qtdialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>

namespace quorvex {

QString QtDialogs::inputBox(const QString &prompt, const QString &title, const QString &defaultText)
{
    QInputDialog box(QApplication::activeWindow());
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    box.setInputMode(QInputDialog::TextInput);
    box.setTextValue(defaultText);
    // The prompts are long single sentences; let them wrap rather than
    // stretch the box across the screen.
    if (auto *label = box.findChild<QLabel *>())
        label->setWordWrap(true);
    if (box.exec() != QDialog::Accepted)
        return QString();
    return box.textValue();
}

std::int16_t QtDialogs::yesNoBox(const QString &prompt, const QString &title)
{
    QMessageBox box(QMessageBox::NoIcon, title, prompt, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Yes);
    // Closing the box from its frame counts as No.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? AnswerYes : AnswerNo;
}

} // namespace quorvex
