#include "views/properties/PropertyGridDelegate.h"

#include "qtkit/QtText.h"
#include "views/properties/PropertyGridModel.h"

#include <QAction>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QStyle>

namespace views {

namespace {

PropertyKind KindOf(const QModelIndex& index)
{
    return static_cast<PropertyKind>(index.data(CPropertyGridModel::KindRole).toInt());
}

// A whole number typed with a minus sign becomes its absolute value at once.
void MakePositiveWhileTyping(QLineEdit* edit)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        static const QRegularExpression negative(QStringLiteral("^-[0-9]+$"));
        if (!negative.match(text).hasMatch())
            return;
        bool ok = false;
        const qlonglong value = text.toLongLong(&ok);
        if (ok)
            edit->setText(QString::number(-value));
    });
}

// Room for any number the grid takes, and for the mistake in one to be seen.
constexpr int kRealTypingLimit = 32;

} // namespace

CPropertyGridDelegate::CPropertyGridDelegate(std::function<QString(QWidget*, const QString&)> chooseFolder,
                                             QObject* parent)
    : QStyledItemDelegate(parent), m_chooseFolder(std::move(chooseFolder))
{}

QWidget* CPropertyGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                             const QModelIndex& index) const
{
    QWidget* editor = nullptr;
    switch (KindOf(index)) {
    case PropertyKind::Choice:
    case PropertyKind::YesNo: editor = CreateChoiceEditor(parent, index); break;
    case PropertyKind::Folder: editor = CreateFolderEditor(parent, index); break;
    case PropertyKind::VersionRange: return nullptr;
    default: editor = CreateLineEditor(parent, index); break;
    }
    editor->setAccessibleName(index.siblingAtColumn(0).data().toString());
    return editor;
}

QWidget* CPropertyGridDelegate::CreateLineEditor(QWidget* parent, const QModelIndex& index) const
{
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setMaxLength(index.data(CPropertyGridModel::MaxLengthRole).toInt());
    switch (KindOf(index)) {
    case PropertyKind::Real:
        // Whatever is typed stays as typed; the commit refuses, with a
        // message, what is not a number.
        edit->setMaxLength(kRealTypingLimit);
        break;
    case PropertyKind::Count: {
        // A minus sign, which goes at once, and the digits the item's length leaves.
        const QString digits = QString::number(edit->maxLength() - 1);
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("^-?[0-9]{0,") + digits + QStringLiteral("}$")), edit));
        MakePositiveWhileTyping(edit);
        break;
    }
    case PropertyKind::Version:
        // A hyphen or a quote would split the range anew when it is stored.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[^-\"]*$")), edit));
        break;
    default: break;
    }
    return edit;
}

QWidget* CPropertyGridDelegate::CreateChoiceEditor(QWidget* parent, const QModelIndex& index) const
{
    auto* box = new QComboBox(parent);
    box->setEditable(false);
    if (KindOf(index) == PropertyKind::YesNo) {
        box->addItem(qtkit::LoadText(res::IDS_TRUE), true);
        box->addItem(qtkit::LoadText(res::IDS_FALSE), false);
    } else
        box->addItems(index.data(CPropertyGridModel::ChoicesRole).toStringList());
    // A pick takes effect at once, as in any property grid.
    connect(box, &QComboBox::activated, this, [this, box] { Finish(box); });
    return box;
}

QWidget* CPropertyGridDelegate::CreateFolderEditor(QWidget* parent, const QModelIndex& index) const
{
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setMaxLength(index.data(CPropertyGridModel::MaxLengthRole).toInt());
    // The browse button sits inside the text box, so the box stays one plain
    // line editor that the grid commits like any other; F4 presses it.
    QAction* browse = edit->addAction(edit->style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    browse->setText(qtkit::LoadText(res::IDS_BROWSE));
    browse->setShortcut(QKeySequence(Qt::Key_F4));
    browse->setShortcutContext(Qt::WidgetShortcut);
    const int maxLength = edit->maxLength();
    connect(browse, &QAction::triggered, this,
            [this, maxLength, editor = QPointer<QLineEdit>(edit), item = QPersistentModelIndex(index)] {
                // The chooser takes the focus, which may commit and close the
                // editor meanwhile; the choice then goes to the item itself.
                QWidget* window = editor ? editor->window() : nullptr;
                const QString chosen =
                    m_chooseFolder ? m_chooseFolder(window, editor ? editor->text() : QString()) : QString();
                if (chosen.isEmpty())
                    return;
                if (editor) {
                    editor->setText(chosen.left(maxLength));
                    Finish(editor);
                } else if (item.isValid()) {
                    const_cast<QAbstractItemModel*>(item.model())->setData(item, chosen.left(maxLength), Qt::EditRole);
                }
            });
    return edit;
}

void CPropertyGridDelegate::Finish(QWidget* editor) const
{
    auto* self = const_cast<CPropertyGridDelegate*>(this);
    Q_EMIT self->commitData(editor);
    Q_EMIT self->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void CPropertyGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        // None is shown when the value is not offered.
        if (KindOf(index) == PropertyKind::YesNo)
            box->setCurrentIndex(box->findData(index.data(Qt::EditRole)));
        else
            box->setCurrentIndex(box->findText(index.data(Qt::EditRole).toString()));
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        // The value itself, not the form the grid shows it in; numbers as shown.
        const PropertyKind kind = KindOf(index);
        const bool number = kind == PropertyKind::Real || kind == PropertyKind::Count;
        edit->setText(index.data(number ? Qt::DisplayRole : Qt::EditRole).toString());
    }
}

void CPropertyGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<QComboBox*>(editor))
        model->setData(index, KindOf(index) == PropertyKind::YesNo ? box->currentData() : QVariant(box->currentText()),
                       Qt::EditRole);
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        model->setData(index, edit->text(), Qt::EditRole);
}

} // namespace views
