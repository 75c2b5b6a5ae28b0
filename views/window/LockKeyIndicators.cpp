#include "views/window/LockKeyIndicators.h"

#include "views/window/LockKeyState.h"

#include "qtkit/QtText.h"
#include "res/StringTable.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QStatusBar>

#include <array>
#include <optional>
#include <vector>

using qtkit::LoadText;

namespace views {

namespace {

struct LockKey {
    unsigned textId;
    const char* indicatorName; // the X keyboard extension's name
};

constexpr std::array kLockKeys = {LockKey{res::IDS_INDICATOR_CAPS, "Caps Lock"},
                                  LockKey{res::IDS_INDICATOR_NUM, "Num Lock"},
                                  LockKey{res::IDS_INDICATOR_SCROLL, "Scroll Lock"}};

// Re-reads the lock states after every key and whenever the window comes
// back, since the key may have been pressed in another program.
class CLockKeyWatch final : public QObject {
public:
    explicit CLockKeyWatch(QStatusBar& bar) : QObject(&bar)
    {
        for (const LockKey& key : kLockKeys) {
            auto* label = new QLabel(LoadText(key.textId), &bar);
            label->setAccessibleName(LoadText(key.textId));
            label->setAlignment(Qt::AlignCenter);
            label->setMinimumWidth(label->fontMetrics().horizontalAdvance(label->text()) + 12);
            bar.addPermanentWidget(label);
            m_labels.push_back(label);
        }
        qGuiApp->installEventFilter(this);
        Refresh();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A key event passes the window first and then every widget on its
        // way; reading the states once is enough.
        const auto type = event->type();
        if ((type == QEvent::KeyRelease && watched->isWindowType()) || type == QEvent::ApplicationActivate)
            Refresh();
        return QObject::eventFilter(watched, event);
    }

private:
    void Refresh()
    {
        for (std::size_t i = 0; i < kLockKeys.size(); ++i) {
            const std::optional<bool> on = LockKeyState(kLockKeys[i].indicatorName);
            m_labels[i]->setVisible(on.has_value());
            m_labels[i]->setEnabled(on.value_or(false));
        }
    }

    std::vector<QLabel*> m_labels;
};

} // namespace

void AddLockKeyIndicators(QStatusBar& bar)
{
    new CLockKeyWatch(bar);
}

} // namespace views
