#include "qtkit/ContextHelp.h"

#include "qtkit/HelpTopic.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QWhatsThis>
#include <QWidget>

namespace qtkit {

namespace {

constexpr char kTopicProperty[] = "crateloomHelpTopic";

// Whether Qt shows a What's This text for `widget`: its own or that of a
// widget around it in the same window, as the event climbs up to them.
bool HasWhatsThisText(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (!widget->whatsThis().isEmpty())
            return true;
        if (widget->isWindow())
            break;
    }
    return false;
}

// Watches the whole application once a topic is named: F1 on a control, and
// What's This on one without a text of its own, open the topic around it.
class CContextHelpFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        switch (event->type()) {
        case QEvent::QueryWhatsThis: // the "?" pointer over the control
            if (HasWhatsThisText(widget) || HelpTopicOf(widget).isEmpty())
                return false;
            event->accept();
            return true;
        case QEvent::WhatsThis: return OpenTopicOf(widget, event);
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() != Qt::Key_F1)
                return false;
            if (key->modifiers() == Qt::ShiftModifier)
                return OpenTopicOf(widget, event);
            return key->modifiers() == Qt::NoModifier && OpenTopic(widget, event);
        }
        default: return false;
        }
    }

private:
    // What's This: the control's text where it has one, else its topic.
    static bool OpenTopicOf(QWidget* widget, QEvent* event)
    {
        if (HasWhatsThisText(widget))
            return false; // Qt shows the text
        return OpenTopic(widget, event);
    }

    static bool OpenTopic(QWidget* widget, QEvent* event)
    {
        const QString topic = HelpTopicOf(widget);
        if (topic.isEmpty())
            return false;
        event->accept();
        // Answered, as a shown text would be: the "?" pointer goes.
        QWhatsThis::leaveWhatsThisMode();
        OpenHelpTopic(topic.toStdU16String());
        return true;
    }
};

void WatchWhatsThis()
{
    static bool watching = false;
    if (watching || !qApp)
        return;
    qApp->installEventFilter(new CContextHelpFilter(qApp));
    watching = true;
}

} // namespace

void SetHelpTopic(QWidget& widget, std::u16string_view topic)
{
    widget.setProperty(kTopicProperty, QString::fromUtf16(topic.data(), static_cast<qsizetype>(topic.size())));
    WatchWhatsThis();
}

QString HelpTopicOf(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        const QString topic = widget->property(kTopicProperty).toString();
        if (!topic.isEmpty())
            return topic;
    }
    return {};
}

} // namespace qtkit
