#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>

class QWidget;

namespace quorvex {

// Tells assistive technology that a widget's accessible name changed, at
// most once every `spacingMs` for all the widgets of a window together.
// A run changes its labels at every frame, some 300 names a second; a
// screen reader speaks none of them (it leaves labels' name changes
// alone), and every client that listens would pay for each. A client that
// asks for a name at any moment still gets the current one; the events
// only say that it may have changed, each widget's at most once while it
// waits, oldest first.
class NameAnnouncer final : public QObject {
public:
    static constexpr int spacingMs = 50;
    // What telling is: by default an accessibility event, NameChanged.
    using Tell = std::function<void(QWidget *)>;

    explicit NameAnnouncer(Tell tell = {}, QObject *parent = nullptr);

    // The widget's name has changed since it was last announced.
    void changed(QWidget *widget);

private:
    void announceNext();

    Tell tell_;
    std::deque<QPointer<QWidget>> waiting_;
    QTimer timer_;
    QElapsedTimer sinceLast_;
};

} // namespace quorvex
