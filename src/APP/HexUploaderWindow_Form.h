#pragma once

// The firmware uploader: picks a flashing program, its configuration and an
// Intel HEX file, remembers them between runs and hands them to the main
// window's flash job. The ports are listed off the GUI thread, as the window
// opens and each time just before the port list opens; the list opens once
// they are in.

#include "Evaluation/Flash_Job.h"
#include "APP/GUI_Lib/Widget_Class.h"
#include "APP/HexUploaderWindow_Designer.h"
#include "Common/Link_Types.h"

#include <QSettings>
#include <QString>

#include <functional>
#include <memory>

class QApplication;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QKeyEvent;
class LineEditClass;
class MainWindow_Form;
class Port_Lister;

class HexUploaderWindow_Form : public WidgetClass {
    Q_OBJECT

public:
    // The dialogs are reached through these, so that a test can answer them.
    using Open_File_Dialog =
        std::function<QString(const QString &title, const QString &folder, const QString &filter)>;
    // Shows the error text; true when the user asked to retry.
    using Error_Box = std::function<bool(const QString &text)>;

    HexUploaderWindow_Form(QApplication *app, MainWindow_Form *mw_form);
    ~HexUploaderWindow_Form() override;

    void Set_Dialogs(Open_File_Dialog open_file, Error_Box show_error);

    std::unique_ptr<UI_HexUploaderWindow> ui_hex;

protected:
    void closeEvent(QCloseEvent *event) override;
    // Escape closes the window, as it would a dialog.
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    // The path fields take a drag as the window does, never as text.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Takes a drag that carries one local file (entering, moving, dropped),
    // which becomes the hex file; refuses any other.
    void Take_Drag(QDropEvent *event);
    // Asks for a listing of the ports.
    void Port_Auto_Detect();
    // Fills the port list from a listing, chooses, and opens it when that was asked.
    void Fill_Port_List(const Port_List &ports);
    void Target_Change_Event(int target);
    void Update_Paths();
    void Enable_Load_File();
    void Select_Downloader_Uploader_Exe();
    void Select_Config_File();
    void Select_Hex_File();
    void Load_Hex();
    // Each gives whether the flashing program started.
    bool Arduino_Uploader();
    bool MERROW_Uploader();
    void Close_Event(QCloseEvent *event);

    void Check_Stored_Paths();
    void Fill_From_Placeholders();
    void Choose_File(LineEditClass *field, const QString &title, const QString &filter,
                     const QString &accepted_name, const QString &error_text);
    bool Start_Flash_Program(Flash_Choices::Target target);
    bool Atmega_Chosen() const;
    QString Stored(const QString &key) const;

    MainWindow_Form *mw_form_;
    QApplication *app_;
    Port_Lister *port_lister_;
    // Until the first listing is in, no port has been chosen.
    bool ports_listed_ = false;
    QSettings settings;
    QString cli_exe_name;
    Open_File_Dialog open_file_dialog;
    Error_Box error_box;
};
