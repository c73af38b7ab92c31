#ifndef COMBOBOX_CLASS_H
#define COMBOBOX_CLASS_H

#include "APP/GUI_Lib/Kit_Widget.h"
#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstddef>
#include <optional>

class QKeyEvent;
class QMouseEvent;
class QValidator;

// A drop-down list with a fixed look, an optional editable mode with the line edit's formats,
// a range taken from its first and last items and a unit suffix. popupAboutToBeShown is emitted
// before the list opens, so that the owner can rebuild the items first. With the popup deferred,
// the list does not open there: the owner rebuilds the items when it can (a listing made on
// another thread, say) and then opens it with Show_Popup_Now().
class ComboBoxClass : public KitWidget<QComboBox> {
    Q_OBJECT
public:
    static constexpr const char *FIXED_STYLE =
        "QComboBox{border: 1px solid #333333; border-color: rgb(150, 150, 150); border-radius: "
        "3px;padding-top: 3px; padding-bottom: 3px;padding-left: 2px; background-color: rgb(255, "
        "255, 255);}QComboBox::drop-down { border-left: 1px solid #333333; border-color: rgb(150, "
        "150, 150); border-radius: 1px; width: 20px; background-color: rgb(230, 230, "
        "230);}QComboBox:down-arrow {image: url(GUI_Images/arrow.png); width: 10px; height: 25px; "
        "}QComboBox:focus{border-style: solid; border-width: 2px; border-color: rgb(255, 140, 0);}"
        // The list's colours are its own: the window's background would otherwise paint the
        // chosen item's text invisible and the items' tool tips as black boxes.
        "QComboBox QAbstractItemView{border: 1px solid gray; background-color: white; color: "
        "black; selection-background-color: rgb(0, 80, 145); selection-color: white;}"
        "QToolTip{color: black; background-color: white; border: 1px solid gray;}";

    explicit ComboBoxClass(QWidget *parent = nullptr,
                           const QString &name = QStringLiteral("New_ComboBox"),
                           QPoint location_xy = QPoint(0, 0), QSize size_wl = QSize(20, 20));

    // Returns false (and prints "HHH") when the style sheet could not be applied.
    bool _set_style(const QString &style);
    void _set_item(const QStringList &items);
    template <std::size_t N> void _set_item(const char *const (&items)[N]) {
        QStringList list;
        for (const char *item : items)
            list << QString::fromUtf8(item);
        _set_item(list);
    }
    // Any value: its text form. Not editable: selects the item with exactly that text, if any.
    void _set_current_text(const QVariant &value);
    void _set_validator(const QValidator *validator);
    void _set_editable(bool editable);
    void _set_suffix_string(const QString &suffix);
    void _set_suffix();
    void _set_format(const QString &format);
    // std::nullopt: the first item's text becomes current; otherwise the value's text form.
    void _set_default(const std::optional<QVariant> &value = std::nullopt);

    // The current text with every occurrence of the suffix removed.
    QString _get_value() const;
    QString _get_format() const { return format; }
    QString _get_suffix() const { return suffix; }
    QString _get_temp_value() const { return temp_value; }
    QLineEdit *_get_edit() const { return edit; }

    void _mouse_press_event(QMouseEvent *event);
    // Connects the edit's editingFinished and currentIndexChanged to the handler; valid only
    // after _set_editable(true). Takes any callable, or a receiver and one of its members.
    template <typename Handler> void _edit_finished_signal(Handler handler) {
        connect_edit_finished(this, handler);
    }
    template <typename Receiver, typename Method>
    void _edit_finished_signal(const Receiver *receiver, Method method) {
        connect_edit_finished(receiver, method);
    }
    void _input_validator();

    void showPopup() override;
    // Deferred: showPopup() only announces the wish to open, once until the list has opened.
    void _set_deferred_popup(bool deferred) { deferred_popup = deferred; }
    // Opens the list a deferred showPopup() asked for, when the box is still shown; does
    // nothing when nothing was asked.
    void Show_Popup_Now();

signals:
    void popupAboutToBeShown();

protected:
    void wheelEvent(QWheelEvent *event) override;
    // Escape with the list closed is left to the window (which may close), instead of being
    // taken as a letter to search the items for.
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    template <typename Context, typename Slot>
    void connect_edit_finished(const Context *context, Slot slot);
    // The item's text without suffix read as a number, when it reads as one.
    std::optional<double> item_number(int index) const;

    QLineEdit *edit = nullptr;
    QString temp_value;
    QString suffix;
    QString format;
    bool deferred_popup = false;
    bool popup_asked = false;
};

template <typename Context, typename Slot>
void ComboBoxClass::connect_edit_finished(const Context *context, Slot slot) {
    if (!edit)
        return;
    connect(edit, &QLineEdit::editingFinished, context, slot);
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), context, slot);
}

#endif // COMBOBOX_CLASS_H
