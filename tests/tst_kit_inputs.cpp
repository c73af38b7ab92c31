// Validated line edits and combo boxes, their number reading and writing, and the stepping spin
// boxes.
#include "APP/GUI_Lib/ComboBox_Class.h"
#include "APP/GUI_Lib/DoubleSpinbox_Class.h"
#include "APP/GUI_Lib/LineEdit_Class.h"
#include "APP/GUI_Lib/SpinBox_Class.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <QtTest>
#include <functional>
#include <memory>

// Every private slot is one test, and each _data slot feeds rows to the slot of the same name.
class tst_kit_inputs : public QObject {
    Q_OBJECT
private slots:
    void number_tests_data();
    void number_tests();
    void number_texts_data();
    void number_texts();
    void line_edit_defaults();
    void line_edit_validation_data();
    void line_edit_validation();
    void line_edit_press_and_focus_keep_caret_and_selection();
    void combo_clamp_and_suffix_data();
    void combo_clamp_and_suffix();
    void combo_without_format_rejects_entries();
    void combo_current_text_and_default();
    void combo_popup_handler_runs_first();
    void spin_steps_data();
    void spin_steps();
    void spin_typed_and_coded_values_are_not_steps();
    void wheel_steps_only_a_focused_box_data();
    void wheel_steps_only_a_focused_box();
};

namespace {

// The parent of the boxes: counts the wheel events that reach it (a scroll area would scroll).
class Wheel_Catcher : public QWidget {
public:
    // The number of wheel events that reached the window after a child box refused them.
    int caught = 0;

protected:
    // Accepting stops the event here, so each refused wheel event is counted exactly once.
    void wheelEvent(QWheelEvent *event) override {
        ++caught;
        event->accept();
    }
};

} // namespace

// digits is true only for ASCII digits. decimal also allows one leading minus and at most one
// point, but needs at least one digit, so "-", "." and "" fail both tests.
void tst_kit_inputs::number_tests_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("digits");
    QTest::addColumn<bool>("decimal");
    QTest::newRow("digits") << "007" << true << true;
    QTest::newRow("negative") << "-12.5" << false << true;
    QTest::newRow("leading point") << ".5" << false << true;
    QTest::newRow("trailing point") << "7." << false << true;
    QTest::newRow("two points") << "1.2.3" << false << false;
    QTest::newRow("minus after digit") << "5-" << false << false;
    QTest::newRow("two minus signs") << "--5" << false << false;
    QTest::newRow("minus alone") << "-" << false << false;
    QTest::newRow("point alone") << "." << false << false;
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("blank inside") << "1 2" << false << false;
    QTest::newRow("plus sign") << "+5" << false << false;
    QTest::newRow("exponent") << "1e5" << false << false;
    QTest::newRow("letter") << "12a" << false << false;
    // A digit from outside ASCII is rejected by both tests.
    QTest::newRow("non-ASCII digit") << QString(QChar(0x0663)) << false << false;
}

void tst_kit_inputs::number_tests() {
    QFETCH(QString, text);
    QFETCH(bool, digits);
    QFETCH(bool, decimal);
    QCOMPARE(LineEditClass::is_digit_text(text), digits);
    QCOMPARE(LineEditClass::is_decimal_text(text), decimal);
}

// bound_text is the shortest text that reads back as the same double, with no ".0" on whole
// numbers. shortest_text adds ".0" to whole positional values. Both switch to exponent form below
// 1e-4 and from 1e16 up, with at least two exponent digits.
void tst_kit_inputs::number_texts_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("bound");
    QTest::addColumn<QString>("shortest");
    QTest::newRow("whole") << 5.0 << "5"
                           << "5.0";
    QTest::newRow("lower default bound") << -100000.0 << "-100000"
                                         << "-100000.0";
    QTest::newRow("trailing zero") << 2.50 << "2.5"
                                   << "2.5";
    QTest::newRow("tenth") << 0.1 << "0.1"
                           << "0.1";
    QTest::newRow("zero") << 0.0 << "0"
                          << "0.0";
    QTest::newRow("smallest positional") << 1e-4 << "0.0001"
                                         << "0.0001";
    // 9.5e-5 is below 1e-4, so it takes exponent form, padded to "e-05".
    QTest::newRow("below 1e-4") << 9.5e-5 << "9.5e-05"
                                << "9.5e-05";
    QTest::newRow("negative tiny") << -1.25e-7 << "-1.25e-07"
                                   << "-1.25e-07";
    QTest::newRow("largest positional") << 1234567890123456.0 << "1234567890123456"
                                        << "1234567890123456.0";
    QTest::newRow("1e16") << 1e16 << "1e+16"
                          << "1e+16";
    QTest::newRow("three-digit exponent") << 1.5e300 << "1.5e+300"
                                          << "1.5e+300";
    // 0.1 + 0.2 is not exactly 0.3, so 17 significant digits are needed for it to read back
    // unchanged.
    QTest::newRow("round trip") << 0.1 + 0.2 << "0.30000000000000004"
                                << "0.30000000000000004";
}

void tst_kit_inputs::number_texts() {
    QFETCH(double, value);
    QFETCH(QString, bound);
    QFETCH(QString, shortest);
    QCOMPARE(LineEditClass::bound_text(value), bound);
    QCOMPARE(LineEditClass::shortest_text(value), shortest);
    // Both texts must parse back to exactly the original double.
    QCOMPARE(bound.toDouble(), value);
    QCOMPARE(shortest.toDouble(), value);
}

// A default field is read-only, uses the String format and has a range of -100000 to 100000.
void tst_kit_inputs::line_edit_defaults() {
    LineEditClass field;
    QVERIFY(field.isReadOnly());
    QCOMPARE(field.objectName(), QStringLiteral("New_LineEdit"));
    QCOMPARE(field._get_format(), QStringLiteral("String"));
    QCOMPARE(field._get_num_min(), -100000.0);
    QCOMPARE(field._get_num_max(), 100000.0);
    QCOMPARE(field.font().family(), QStringLiteral("Arial"));
    QVERIFY(field._get_temp_value().isEmpty());
}

// entry is typed into a cleared field and confirmed with Return. expected is the text afterwards.
// "42" is the value given to the constructor, which the field restores when an entry is refused.
void tst_kit_inputs::line_edit_validation_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("num_min");
    QTest::addColumn<double>("num_max");
    QTest::addColumn<bool>("clicked");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("expected");
    const double lo = -100000;
    const double hi = 100000;
    // Integer entries that pass are kept as typed, so the leading zeros remain.
    QTest::newRow("Integer leading zeros") << "Integer" << lo << hi << true << "007"
                                           << "007";
    QTest::newRow("Integer minus") << "Integer" << lo << hi << true << "-5"
                                   << "42";
    QTest::newRow("Integer letter") << "Integer" << lo << hi << true << "12a"
                                    << "42";
    QTest::newRow("Integer point") << "Integer" << lo << hi << true << "1.5"
                                   << "42";
    // Entries outside the range are replaced by the nearest bound, written with bound_text.
    QTest::newRow("Integer above") << "Integer" << lo << hi << true << "100001"
                                   << "100000";
    // Four hundred nines are far beyond any integer type, yet they still clamp to the maximum
    // instead of being refused.
    QTest::newRow("Integer far above")
        << "Integer" << lo << hi << true << QString(400, '9') << "100000";
    QTest::newRow("Integer below min") << "Integer" << 10.0 << hi << true << "3"
                                       << "10";
    QTest::newRow("Float negative") << "Float" << lo << hi << true << "-0.5"
                                    << "-0.5";
    QTest::newRow("Float leading point") << "Float" << lo << hi << true << ".5"
                                         << ".5";
    QTest::newRow("Float trailing point") << "Float" << lo << hi << true << "7."
                                          << "7.";
    QTest::newRow("Float two points") << "Float" << lo << hi << true << "1.2.3"
                                      << "42";
    QTest::newRow("Float minus after") << "Float" << lo << hi << true << "5-"
                                       << "42";
    // The bound is written as bound_text(-100000), hence no ".0".
    QTest::newRow("Float below") << "Float" << lo << hi << true << "-100000.5"
                                 << "-100000";
    QTest::newRow("Float fractional bound") << "Float" << 0.5 << 2.5 << true << "3"
                                            << "2.5";
    QTest::newRow("Float fractional min") << "Float" << 0.5 << 2.5 << true << "0.25"
                                          << "0.5";
    QTest::newRow("String text") << "String" << lo << hi << true << "abc"
                                 << "abc";
    // An emptied String field is refused and gets back the value remembered when it was clicked.
    QTest::newRow("String emptied") << "String" << lo << hi << true << ""
                                    << "42";
    // Without a click nothing was remembered, so the empty entry stays empty.
    QTest::newRow("String never clicked") << "String" << lo << hi << false << ""
                                          << "";
    // A format name the field does not know refuses every entry.
    QTest::newRow("unknown format") << "Hex" << lo << hi << true << "12"
                                    << "42";
}

void tst_kit_inputs::line_edit_validation() {
    QFETCH(QString, format);
    QFETCH(double, num_min);
    QFETCH(double, num_max);
    QFETCH(bool, clicked);
    QFETCH(QString, entry);
    QFETCH(QString, expected);

    // Arguments: parent, object name, position, size, an empty string, font, the initial value 42,
    // the format and the range.
    LineEditClass field(nullptr, QStringLiteral("Field"), QPoint(0, 0), QSize(200, 25), QString(),
                        QFont(QStringLiteral("Arial")), 42, format, num_min, num_max);
    field._set_read_only(false);
    QStringList seen;
    // Records the text seen by every edit-finished callback. Exactly one call with the corrected
    // text is expected, so the correction is made before the callback.
    field._edit_finished_signal([&] { seen << field.text(); });
    if (clicked)
        QTest::mouseClick(&field, Qt::LeftButton);
    // Clearing comes after the click, so the click still remembered the original 42.
    field.clear();
    QTest::keyClicks(&field, entry);
    QTest::keyClick(&field, Qt::Key_Return);

    QCOMPARE(field._get_value(), expected);
    QCOMPARE(seen, QStringList{expected});
}

void tst_kit_inputs::line_edit_press_and_focus_keep_caret_and_selection() {
    LineEditClass field(nullptr, QStringLiteral("Field"), QPoint(0, 0), QSize(200, 25));
    field._set_read_only(false);
    field.setText(QStringLiteral("remembered"));
    field.setCursorPosition(0);
    // A click at the far right of a 200-pixel field would normally move the caret to the end. Here
    // it must stay at 0, while the click stores the text as the value to restore.
    QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(190, 12));
    QCOMPARE(field.cursorPosition(), 0);
    QCOMPARE(field._get_temp_value(), QStringLiteral("remembered"));

    // QLineEdit normally selects all of its text on a tab focus-in. After this focus-in event the
    // field is expected to hold no selection.
    field.selectAll();
    QFocusEvent focus_in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&field, &focus_in);
    QVERIFY(!field.hasSelectedText());
}

// The items are 0 to 10 with the suffix, and the box starts at 4. Entries outside 0 to 10 are
// clamped to the first or last item's number.
void tst_kit_inputs::combo_clamp_and_suffix_data() {
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("expected");
    QTest::newRow("below first") << ""
                                 << "-3"
                                 << "0";
    QTest::newRow("above last") << ""
                                << "12"
                                << "10";
    QTest::newRow("inside") << ""
                            << "5"
                            << "5";
    // A refused entry restores the value the click remembered.
    QTest::newRow("rejected") << ""
                              << "1.2.3"
                              << "4";
    // With a suffix, an accepted entry is rewritten as shortest_text plus the suffix, so 5 becomes
    // "5.0 V". Without a suffix, "5" stays as typed.
    QTest::newRow("suffix on whole") << " V"
                                     << "5"
                                     << "5.0 V";
    QTest::newRow("suffix drops zeros") << " V"
                                        << "2.50"
                                        << "2.5 V";
    QTest::newRow("suffix after clamp") << " V"
                                        << "12"
                                        << "10.0 V";
    // 0.00001 is below 1e-4, so shortest_text writes it in exponent form.
    QTest::newRow("suffix tiny") << " V"
                                 << "0.00001"
                                 << "1e-05 V";
    // The remembered value was stored without its suffix, so a refused entry shows "4" and not "4
    // V".
    QTest::newRow("suffix rejected") << " V"
                                     << "abc"
                                     << "4";
}

void tst_kit_inputs::combo_clamp_and_suffix() {
    QFETCH(QString, suffix);
    QFETCH(QString, entry);
    QFETCH(QString, expected);

    // The box needs to be editable to have a line edit; the items and the Float format follow.
    ComboBoxClass box(nullptr, QStringLiteral("Box"), QPoint(0, 0), QSize(150, 25));
    box._set_editable(true);
    QStringList items;
    for (int volts = 0; volts <= 10; ++volts)
        items << QString::number(volts) + suffix;
    box._set_item(items);
    box._set_format(QStringLiteral("Float"));
    box._set_suffix_string(suffix);
    // Chooses the item "4" plus the suffix, so that it can be remembered when the edit is clicked.
    box._set_current_text(QString::number(4) + suffix);
    QStringList seen;
    box._edit_finished_signal([&] { seen << box.currentText(); });
    QLineEdit *edit = box._get_edit();
    QVERIFY(edit);

    QTest::mouseClick(edit, Qt::LeftButton); // remembers the value without suffix
    QCOMPARE(box._get_temp_value(), QStringLiteral("4"));
    edit->setText(entry);
    // Keys reach the box, which hands them to its edit, as with keyboard focus.
    QTest::keyClick(&box, Qt::Key_Return);

    QCOMPARE(box.currentText(), expected);
    QCOMPARE(box.count(), 11); // a typed entry never becomes an item
    // The callback may run more than once, so only its last call is compared.
    QVERIFY(!seen.isEmpty());
    QCOMPARE(seen.last(), expected);
}

// Without a format the box refuses every entry, even one that names an existing item, and falls
// back to the first item, which was showing when it was clicked.
void tst_kit_inputs::combo_without_format_rejects_entries() {
    ComboBoxClass box;
    box._set_editable(true);
    box._set_item(QStringList{"1", "2", "3"});
    QTest::mouseClick(box._get_edit(), Qt::LeftButton);
    box._get_edit()->setText(QStringLiteral("2"));
    QTest::keyClick(&box, Qt::Key_Return);
    // "2" is refused, so the box shows the remembered "1".
    QCOMPARE(box.currentText(), QStringLiteral("1"));
}

// Checks the fixed style sheet, picking items by text or number, and defaults.
void tst_kit_inputs::combo_current_text_and_default() {
    ComboBoxClass box;
    QCOMPARE(box.styleSheet(), QString::fromUtf8(ComboBoxClass::FIXED_STYLE));
    QVERIFY(box.styleSheet().contains(QStringLiteral("url(GUI_Images/arrow.png)")));
    const char *const rates[] = {"9600", "115200"};
    box._set_item(rates);
    // An integer is matched against the item texts, selecting "115200".
    box._set_current_text(115200);
    QCOMPARE(box.currentIndex(), 1);
    box._set_current_text(QStringLiteral("57600")); // no such item: unchanged
    QCOMPARE(box.currentIndex(), 1);
    // With no argument, _set_default selects the first item. With a value, it selects the item
    // matching that value.
    box._set_default();
    QCOMPARE(box.currentIndex(), 0);
    box._set_default(QVariant(115200));
    QCOMPARE(box.currentText(), QStringLiteral("115200"));
    box._set_editable(false);
    QVERIFY(!box.isEditable());
}

// The handler connected to popupAboutToBeShown refills the list while the popup is still hidden.
// The popup must then show the new items.
void tst_kit_inputs::combo_popup_handler_runs_first() {
    ComboBoxClass box(nullptr, QStringLiteral("Ports"), QPoint(0, 0), QSize(150, 25));
    box._set_item(QStringList{"stale"});
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    int emitted = 0;
    // Each check inside the handler runs at emission time, which proves the signal fires before
    // the popup's view is visible.
    connect(&box, &ComboBoxClass::popupAboutToBeShown, &box, [&] {
        ++emitted;
        QVERIFY(!box.view()->isVisible());
        box.clear();
        box.addItem(QStringLiteral("COM3"));
        box.addItem(QStringLiteral("COM7"));
    });
    // The handler must run exactly once, and the stale item must be gone when the popup shows.
    box.showPopup();
    QCOMPARE(emitted, 1);
    QVERIFY(box.view()->isVisible());
    QCOMPARE(box.view()->model()->rowCount(), 2);
    QCOMPARE(box.itemText(1), QStringLiteral("COM7"));
    box.hidePopup();
}

// steps is how many times stepChanged must fire. decimal chooses DoubleSpinBoxClass, whose text
// has three decimals and " V", over SpinBoxClass.
void tst_kit_inputs::spin_steps_data() {
    QTest::addColumn<bool>("decimal");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<double>("expected");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("steps");
    // One Up key steps by 1, from 24 to 25.
    QTest::newRow("volts up") << true << 30.0 << 24.0 << int(Qt::Key_Up) << 25.0 << "25.000 V" << 1;
    // 29.5 plus 1 would pass 30, so the value stops at the maximum. This still counts as one step.
    QTest::newRow("volts up to max")
        << true << 30.0 << 29.5 << int(Qt::Key_Up) << 30.0 << "30.000 V" << 1;
    // Already at the maximum, Up changes nothing and emits no step.
    QTest::newRow("volts at max") << true << 30.0 << 30.0 << int(Qt::Key_Up) << 30.0 << "30.000 V"
                                  << 0;
    // Page Down moves by 10, from 24 to 14.
    QTest::newRow("volts page down")
        << true << 30.0 << 24.0 << int(Qt::Key_PageDown) << 14.0 << "14.000 V" << 1;
    QTest::newRow("code at max") << false << 255.0 << 255.0 << int(Qt::Key_Up) << 255.0 << "255"
                                 << 0;
    QTest::newRow("code at min") << false << 255.0 << 0.0 << int(Qt::Key_Down) << 0.0 << "0" << 0;
    QTest::newRow("code page up") << false << 255.0 << 100.0 << int(Qt::Key_PageUp) << 110.0
                                  << "110" << 1;
    // From 250, a page up would reach 260, so it is clipped to 255 but still counts as one step.
    QTest::newRow("code page up clipped")
        << false << 255.0 << 250.0 << int(Qt::Key_PageUp) << 255.0 << "255" << 1;
}

// Runs one key press on either spin box class and checks the value, the text and the stepChanged
// emissions.
template <typename Box>
static void check_steps(double maximum, double start, int key, double expected, const QString &text,
                        int steps) {
    Box box;
    // The range and the start value are set before the connection, so setting them is never
    // counted as a step.
    box._set_range(0, maximum);
    box.setValue(start);
    QList<double> seen;
    // Records the value at each emission, which the loop below compares with the final value.
    QObject::connect(&box, &Box::stepChanged, &box, [&] { seen << box._get_value(); });
    QTest::keyClick(&box, Qt::Key(key));
    QCOMPARE(double(box._get_value()), expected);
    QCOMPARE(box.text(), text);
    QCOMPARE(seen.size(), steps);
    for (double value : seen)
        QCOMPARE(value, expected); // the step is applied before the signal
}

void tst_kit_inputs::spin_steps() {
    QFETCH(bool, decimal);
    QFETCH(double, maximum);
    QFETCH(double, start);
    QFETCH(int, key);
    QFETCH(double, expected);
    QFETCH(QString, text);
    QFETCH(int, steps);
    // Both classes share the same helper, because they expose the same range setter, value getter
    // and stepChanged signal.
    if (decimal)
        check_steps<DoubleSpinBoxClass>(maximum, start, key, expected, text, steps);
    else
        check_steps<SpinBoxClass>(maximum, start, key, expected, text, steps);
}

// Values set in code or typed and confirmed must not emit stepChanged, though Return still
// finishes the edit once.
void tst_kit_inputs::spin_typed_and_coded_values_are_not_steps() {
    SpinBoxClass box;
    box._set_range(0, 255);
    QSignalSpy steps(&box, &SpinBoxClass::stepChanged);
    QSignalSpy finished(&box, &QAbstractSpinBox::editingFinished);
    // setValue from code is not a step.
    box.setValue(251);
    QCOMPARE(steps.count(), 0);
    // Selecting everything first makes the typed "12" replace 251 instead of being inserted into
    // it.
    box.selectAll();
    QTest::keyClicks(&box, QStringLiteral("12"));
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(box._get_value(), 12);
    QCOMPARE(finished.count(), 1);
    // Confirming typed text emits editingFinished but no step.
    QCOMPARE(steps.count(), 0);
}

// Every box kind is tried once with the pointer merely passing over it and once with the focus.
void tst_kit_inputs::wheel_steps_only_a_focused_box_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("focused");
    for (const char *kind : {"code", "volts", "list"}) {
        QTest::addRow("%s, pointer passing over", kind) << QString(kind) << false;
        QTest::addRow("%s, with the focus", kind) << QString(kind) << true;
    }
}

// Sends one wheel notch up to a box inside Wheel_Catcher. A focused box must change its value and
// keep the event. An unfocused box must leave its value alone and pass the event up to the window.
void tst_kit_inputs::wheel_steps_only_a_focused_box() {
    QFETCH(QString, kind);
    QFETCH(bool, focused);
    Wheel_Catcher window;
    window.resize(300, 100);
    // A second focusable widget, placed below the box, so that the focus can be somewhere other
    // than the box.
    auto *other = new QLineEdit(&window);
    other->move(0, 50);
    // steps stays empty for the combo box, because it has no stepChanged; its count is then not
    // checked at the end.
    QWidget *box = nullptr;
    std::function<QString()> value;
    std::unique_ptr<QSignalSpy> steps;
    if (kind == QLatin1String("code")) {
        auto *code = new SpinBoxClass(&window, QString(), QPoint(0, 0), QSize(100, 25));
        code->_set_range(0, 255);
        code->setValue(100);
        steps = std::make_unique<QSignalSpy>(code, &SpinBoxClass::stepChanged);
        value = [code] { return code->text(); };
        box = code;
    } else if (kind == QLatin1String("volts")) {
        auto *volts = new DoubleSpinBoxClass(&window, QString(), QPoint(0, 0), QSize(100, 25));
        volts->_set_range(0, 30);
        volts->setValue(24);
        steps = std::make_unique<QSignalSpy>(volts, &DoubleSpinBoxClass::stepChanged);
        value = [volts] { return volts->text(); };
        box = volts;
    } else {
        auto *list = new ComboBoxClass(&window, QString(), QPoint(0, 0), QSize(100, 25));
        list->_set_item(QStringList{"2400", "4800", "9600"});
        list->setCurrentIndex(1);
        value = [list] { return list->currentText(); };
        box = list;
    }
    // Clicking or tabbing gives a box the focus, the wheel does not.
    QCOMPARE(box->focusPolicy(), Qt::StrongFocus);
    window.show();
    window.activateWindow();
    // Focus only takes effect in the active window, so the test waits for activation before
    // setting it.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    (focused ? box : other)->setFocus();
    QCOMPARE(box->hasFocus(), focused);

    // value reads the shown text, which tells a stepped box from an untouched one.
    const QString before = value();
    const QPoint centre = box->rect().center();
    // A wheel event at the box centre with no pixel delta and an angle delta of 120, the usual
    // single notch upward.
    QWheelEvent up(QPointF(centre), QPointF(box->mapToGlobal(centre)), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // As from the window system (delivered as QTest delivers keys): only such an event is passed
    // on to the parent when refused.
    QSpontaneKeyEvent::setSpontaneous(&up);
    // notify is called directly because QCoreApplication::sendEvent would clear the spontaneous
    // mark set just before.
    qApp->notify(box, &up);

    // With the focus, the value changes, the window receives nothing and exactly one step is
    // emitted. Without it, the value stays, the window counts one refused event and the wheel has
    // not moved the focus to the box.
    if (focused) {
        QVERIFY2(value() != before, qPrintable(value()));
        QCOMPARE(window.caught, 0);
    } else {
        QCOMPARE(value(), before);
        QCOMPARE(window.caught, 1); // refused, so passed on to the parent
        QVERIFY(!box->hasFocus());
    }
    if (steps)
        QCOMPARE(steps->count(), focused ? 1 : 0);
}

QTEST_MAIN(tst_kit_inputs)
#include "tst_kit_inputs.moc"
