/*
 * Builds the strip of widgets that sits in the log frame's top row at a fixed geometry. The state
 * and message texts use Elided_Label, and their full text stays readable through State_Text and
 * Message. Message colours pass through Legible, which darkens them against MESSAGE_BACKGROUND
 * until the WCAG contrast reaches 4.5. The VOUT1 limit check box and spin box are read from
 * QSettings at construction, and every later change to either writes both keys back. Buttons and
 * window-wide shortcuts only forward to the results_requested and back_requested signals.
 */
#include "APP/Status_Line.h"

#include "APP/GUI_Lib/Elided_Label.h"
#include "APP/Setup_Menu.h"
#include "Evaluation/Board_Limits.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>

#include <algorithm>
#include <cmath>

const QString Status_Line::KEY_LIMIT_ON = QStringLiteral("write_guard/max_vout_on");
const QString Status_Line::KEY_LIMIT = QStringLiteral("write_guard/max_vout");
// Messages stand on a light plate of their own: coloured text on the log
// frame's blue is hard to read.
const QColor Status_Line::MESSAGE_BACKGROUND(255, 255, 255);

namespace {
// A fresh settings object under the same organisation and application names on each call, so reads
// and writes share one store.
QSettings Settings() {
    return QSettings(QStringLiteral("Kolvane"), QStringLiteral("Kolvane"));
}

// Used when the settings hold no limit yet, as on a first run; the check box then starts off.
constexpr double DEFAULT_LIMIT = 24.0;
// Light on the log frame's blue, like its title; keyboard focus in the
// window's orange.
constexpr char STYLE[] =
    "QLabel, QCheckBox{color: white; background: transparent; font-size: 12px;}"
    "QCheckBox::indicator{width: 12px; height: 12px; background: white; border: 1px solid "
    "rgb(200, 200, 200); border-radius: 2px;}"
    "QCheckBox::indicator:checked{background: rgb(255, 140, 0); border: 3px solid white;}"
    "QDoubleSpinBox{background: white; color: black; font-size: 12px; border-radius: 2px;}"
    "QDoubleSpinBox:disabled{color: gray;}"
    "QPushButton{color: white; background-color: rgba(255, 255, 255, 35); font-size: 12px; "
    "border: 1px solid rgba(255, 255, 255, 140); border-radius: 4px; padding: 1px 8px;}"
    "QPushButton:hover{background-color: rgba(255, 255, 255, 70);}"
    "QPushButton:focus, QCheckBox:focus{border: 2px solid rgb(255, 140, 0);}"
    "QProgressBar{background: white; color: black; font-size: 11px; border-radius: 2px; "
    "text-align: center;}"
    "QProgressBar::chunk{background-color: rgb(120, 190, 255);}";

// Relative luminance: each sRGB channel from 0 to 1 is linearised and then weighted, so white
// gives 1 and black gives 0.
double Luminance(const QColor &colour) {
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}
} // namespace

Status_Line::Status_Line(QWidget *log_frame)
    : QWidget(log_frame) {
    setObjectName(QStringLiteral("Status_Line"));
    // The width leaves X on the left and 10 px on the right, so an 800 px frame gives a 690 px
    // line.
    setGeometry(X, Y, log_frame->width() - X - 10, HEIGHT);
    setStyleSheet(QString::fromUtf8(STYLE));

    state_label_ = new Elided_Label(this);
    state_label_->setObjectName(QStringLiteral("Status_State"));
    message_label_ = new Elided_Label(this);
    message_label_->setObjectName(QStringLiteral("Status_Message"));
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("Sweep_Progress"));
    progress_->setAccessibleName(QStringLiteral("Sweep progress"));
    progress_->setFixedWidth(230);
    // Hidden until Set_Progress receives a positive total.
    progress_->setVisible(false);
    limit_check_ = new QCheckBox(QStringLiteral("VOUT1 limit"), this);
    limit_check_->setObjectName(QStringLiteral("Vout_Limit_Check"));
    limit_check_->setToolTip(QStringLiteral("Refuse writes whose VOUT1 is above the limit "
                                            "(Ctrl+Shift+L); nothing is sent for them"));
    limit_box_ = new QDoubleSpinBox(this);
    limit_box_->setObjectName(QStringLiteral("Vout_Limit_Box"));
    // The upper bound comes from Board_Limits, so a stored limit above it is clamped when it is
    // set below.
    limit_box_->setRange(0, Board_Limits::FS_VOUT_MAX);
    limit_box_->setDecimals(3);
    limit_box_->setSuffix(QStringLiteral(" V"));
    limit_box_->setFixedWidth(90);
    limit_box_->setAccessibleName(QStringLiteral("VOUT1 limit, volts"));
    setup_menu_ = new Setup_Menu(this);
    back_button_ = new QPushButton(QStringLiteral("Last ACK code"), this);
    back_button_->setObjectName(QStringLiteral("Back_Button"));
    back_button_->setToolTip(
        QStringLiteral("Write back the code acknowledged before the current one (Ctrl+B)"));
    results_button_ = new QPushButton(QStringLiteral("Sweep results (Ctrl+T)"), this);
    results_button_->setObjectName(QStringLiteral("Results_Button"));
    results_button_->setToolTip(
        QStringLiteral("Table and plot of this session's sweeps, with exports (Ctrl+T)"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // The state text gets 3 parts of the free width and the message 2; the other widgets keep
    // their own sizes.
    layout->addWidget(state_label_, 3);
    layout->addSpacing(8);
    layout->addWidget(message_label_, 2);
    layout->addWidget(progress_);
    layout->addWidget(limit_check_);
    layout->addWidget(limit_box_);
    layout->addWidget(setup_menu_);
    layout->addWidget(back_button_);
    layout->addWidget(results_button_);

    const QSettings settings = Settings();
    // Loaded before the signals are connected, so restoring the stored values does not call
    // Save_Limit.
    limit_box_->setValue(settings.value(KEY_LIMIT, DEFAULT_LIMIT).toDouble());
    limit_check_->setChecked(settings.value(KEY_LIMIT_ON, false).toBool());
    // The box can be edited only while the limit is on.
    limit_box_->setEnabled(limit_check_->isChecked());
    // Turning the limit on or off stores both keys, the value included.
    connect(limit_check_, &QCheckBox::toggled, this, [this](bool on) {
        limit_box_->setEnabled(on);
        Save_Limit();
    });
    connect(limit_box_, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &Status_Line::Save_Limit);
    connect(back_button_, &QPushButton::clicked, this, &Status_Line::back_requested);
    connect(results_button_, &QPushButton::clicked, this, &Status_Line::results_requested);

    // Parented to the top-level window rather than to this widget, so the keys work wherever the
    // focus is.
    QWidget *window = log_frame->window();
    auto *results_key = new QShortcut(QKeySequence(QStringLiteral("Ctrl+T")), window);
    connect(results_key, &QShortcut::activated, this, &Status_Line::results_requested);
    auto *back_key = new QShortcut(QKeySequence(QStringLiteral("Ctrl+B")), window);
    connect(back_key, &QShortcut::activated, this, &Status_Line::back_requested);
    auto *limit_key = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+L")), window);
    // The key only moves focus to the check box; Space then toggles it.
    connect(limit_key, &QShortcut::activated, this,
            [this] { limit_check_->setFocus(Qt::ShortcutFocusReason); });
    // Fills the state label before the first connection report.
    Set_State(State::Not_Connected, QString(), QString());
}

void Status_Line::Set_State(State state, const QString &port, const QString &firmware,
                            double round_trip_ms) {
    state_ = state;
    QString text;
    switch (state) {
    case State::Connected:
        text = QStringLiteral("Connected: %1 · firmware %2")
                   .arg(port, firmware.isEmpty() ? QStringLiteral("unknown") : firmware);
        // A time of 0 or less, the default, is left out of the text.
        if (round_trip_ms > 0) {
            // One decimal, so 12.34 ms reads "12.3 ms".
            text += QStringLiteral(" · round trip %1 ms").arg(round_trip_ms, 0, 'f', 1);
        }
        break;
    case State::Waiting:
        text = QStringLiteral("Waiting for the board on %1").arg(port);
        break;
    case State::Not_Connected:
        text = QStringLiteral("Not connected");
        break;
    }
    state_label_->Set_Full_Text(text);
}

QString Status_Line::State_Text() const {
    return state_label_->Full_Text();
}

void Status_Line::Say(const QString &message, const QColor &colour) {
    // An empty message also drops the style sheet, so no empty light plate is left showing.
    message_label_->setStyleSheet(
        message.isEmpty()
            ? QString()
            : QStringLiteral("color: %1; background: %2; border-radius: 3px; padding: 0px 4px;")
                  .arg(Legible(colour).name(), MESSAGE_BACKGROUND.name()));
    message_label_->Set_Full_Text(message);
}

void Status_Line::Clear() {
    Say(QString());
}

QString Status_Line::Message() const {
    return message_label_->Full_Text();
}

QLabel *Status_Line::Message_Label() const {
    return message_label_;
}

// The 0.05 terms keep the ratio finite: white against black gives 1.05 / 0.05 = 21, and any colour
// against itself gives 1.
double Status_Line::Contrast(const QColor &a, const QColor &b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Status_Line::Legible(const QColor &colour) {
    // The colour is converted to RGB and made opaque, because the contrast formula ignores alpha
    // and the channels are read as RGB.
    QColor shown = colour.toRgb();
    shown.setAlpha(255);
    // Each darker(110) step divides the brightness by 1.1; black against the white plate reaches
    // 21, so the steps end once the colour is dark enough.
    while (Contrast(shown, MESSAGE_BACKGROUND) < 4.5) {
        shown = shown.darker(110);
    }
    return shown;
}

void Status_Line::Set_Progress(int done, int total, double elapsed_s) {
    // A total of 0 or less hides the bar and leaves its range and text as they were.
    progress_->setVisible(total > 0);
    if (total <= 0) {
        return;
    }
    progress_->setRange(0, total);
    progress_->setValue(done);
    // The time per code so far times the codes left: 10 of 40 done in 5 s gives 5 / 10 × 30 = 15
    // s. With nothing done the estimate is 0, which also avoids dividing by zero.
    const double left_s = done > 0 ? elapsed_s / done * (total - done) : 0;
    const QString text = QStringLiteral("code %1 of %2 · %3 s · %4 s left")
                             .arg(done)
                             .arg(total)
                             .arg(elapsed_s, 0, 'f', 1)
                             .arg(left_s, 0, 'f', 1);
    // The same text serves as the bar's label, its tooltip and its accessible description.
    progress_->setFormat(text);
    progress_->setToolTip(text);
    progress_->setAccessibleDescription(text);
}

std::optional<double> Status_Line::Vout_Limit() const {
    // While the check is off the box may still hold a value, but no limit is reported.
    if (!limit_check_->isChecked()) {
        return std::nullopt;
    }
    return limit_box_->value();
}

void Status_Line::Set_Vout_Limit(std::optional<double> limit) {
    if (limit) {
        // An empty limit keeps the box's last value and only unchecks it.
        limit_box_->setValue(*limit);
    }
    limit_check_->setChecked(limit.has_value());
    // Saved explicitly because setChecked and setValue emit nothing when the value does not
    // change.
    Save_Limit();
}

void Status_Line::Save_Limit() const {
    QSettings settings = Settings();
    // Both keys are written every time, so the on flag and the value never come from different
    // changes.
    settings.setValue(KEY_LIMIT_ON, limit_check_->isChecked());
    settings.setValue(KEY_LIMIT, limit_box_->value());
}
