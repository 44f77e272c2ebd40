#pragma once
// The pages of the settings sheet. Each page but the form page edits one section of the settings being edited
// and shares the handling of "Use Default" and "Copy From Default": while a document's section uses the
// defaults, the page shows the default section and its fields are disabled, and OK stores those shown values
// into the document's own section. The defaults sheet edits the defaults themselves, so those two controls are
// disabled there. Controls carry their ids as object names; a page's help context is 0x20000 + its dialog id.

#include "engine/document/prefs.h"
#include "shell/settings/data_exchange.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

class CMailSystems;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// Asks for the file of the form's HTML report, starting at the current one; nothing when cancelled.
using ReportLocationChooser = std::function<std::optional<std::string>(QWidget* parent, const std::string& current)>;

// What every page of one sheet works on.
struct CPrefsSheetContext
{
    // The settings being edited: a document's, or the defaults themselves.
    CPrefs& edited;
    CPrefs& defaults;
    CMailSystems& mailSystems;
    ReportLocationChooser chooseReportLocation;

    bool EditingDocument() const { return &edited != &defaults; }
};

class CPrefsPage : public QWidget
{
public:
    int DialogId() const { return m_dialogId; }
    unsigned HelpContext() const { return 0x20000u + static_cast<unsigned>(m_dialogId); }
    QString Caption() const { return QString::fromLatin1(m_caption); }

    // Shows the settings, the first time after the page's own preparation.
    void Activate();
    // One pass of the data exchange; false when a typed value was refused (the message shown).
    bool UpdateData(bool save);

    static QLineEdit* MakeEdit(const char* id, int widthInCharacters);
    static QCheckBox* MakeCheck(const char* text, const char* id);
    static QPushButton* MakeButton(const char* text, const char* id);
    static QLabel* MakeLabel(const char* text, QWidget* buddy);
    static void ChainTabOrder(const std::vector<QWidget*>& widgets);

protected:
    CPrefsPage(CPrefsSheetContext& context, int dialogId, const char* caption);

    virtual void OnInitDialog() { UpdateData(false); }
    virtual void DoDataExchange(CDataExchange& exchange) = 0;

    CPrefsSheetContext& m_context;

private:
    int m_dialogId;
    const char* m_caption;
    bool m_bInitialised = false;
};

// The "Message" group of the pages whose section has a message template. The three flags are shown but never
// change.
class CMessageGroup : public QGroupBox
{
public:
    CMessageGroup();
    void Exchange(CDataExchange& exchange, CMessageTemplate& message);
    void EnableText(bool enable);
    void AppendTabOrder(std::vector<QWidget*>& order) const;

private:
    QCheckBox* m_includeForm;
    QCheckBox* m_includeKey;
    QCheckBox* m_preview;
    QLineEdit* m_subject;
    QPlainTextEdit* m_note;
};

template <class Section>
class CPrefsSectionPage : public CPrefsPage
{
protected:
    CPrefsSectionPage(CPrefsSheetContext& context, int dialogId, const char* caption, Section CPrefs::*section)
        : CPrefsPage(context, dialogId, caption), m_section(section)
    {
        m_useDefault = MakeCheck("Use Default", "1032");
        m_copyFromDefault = MakeButton("Copy From Default", "1031");
        connect(m_useDefault, &QCheckBox::clicked, this, [this] { Refresh(); });
        connect(m_copyFromDefault, &QPushButton::clicked, this, [this] { OnCopyFromDefault(); });
    }

    Section& Own() { return m_context.edited.*m_section; }
    Section& Defaults() { return m_context.defaults.*m_section; }

    // The page's controls below the content, and after them in the tab order: "Use Default" and "Copy From
    // Default". A message group in the order stands for its controls.
    void SetContent(QLayout* content, std::initializer_list<QWidget*> tabOrder)
    {
        auto* row = new QHBoxLayout;
        row->addWidget(m_useDefault);
        row->addStretch(1);
        row->addWidget(m_copyFromDefault);
        auto* page = new QVBoxLayout(this);
        page->addLayout(content, 1);
        page->addLayout(row);
        std::vector<QWidget*> order;
        for (QWidget* widget : tabOrder)
            if (auto* message = dynamic_cast<CMessageGroup*>(widget))
                message->AppendTabOrder(order);
            else
                order.push_back(widget);
        order.push_back(m_useDefault);
        order.push_back(m_copyFromDefault);
        ChainTabOrder(order);
    }

    // Stores what the page shows, then shows the section that the flags now choose.
    void Refresh()
    {
        UpdateData(true);
        UpdateData(false);
    }

    void DoDataExchange(CDataExchange& exchange) override
    {
        Section& own = Own();
        const bool wasDefault = own.m_bUseDefault;
        exchange.Check(*m_useDefault, own.m_bUseDefault);
        // What the page showed were the defaults: none of it belongs in the document's own section.
        if (exchange.m_save && wasDefault && !own.m_bUseDefault && m_context.EditingDocument())
            return;
        Section& bound = !own.m_bUseDefault || exchange.m_save ? own : Defaults();
        ExchangeSection(exchange, bound);
        EnableControls(bound);
    }

    virtual void ExchangeSection(CDataExchange& exchange, Section& section) = 0;
    virtual void EnableControls(const Section& shown) = 0;

    void EnableDefaultControls(bool enable, std::initializer_list<QWidget*> controls, CMessageGroup* message = nullptr)
    {
        const bool document = m_context.EditingDocument();
        m_useDefault->setEnabled(document);
        m_copyFromDefault->setEnabled(document && !Own().m_bUseDefault);
        const bool editable = enable && !(Own().m_bUseDefault && document);
        for (QWidget* control : controls)
            control->setEnabled(editable);
        if (message)
            message->EnableText(editable);
    }

private:
    void OnCopyFromDefault()
    {
        Own() = Defaults();
        UpdateData(false);
    }

    Section CPrefs::*m_section;
    QCheckBox* m_useDefault;
    QPushButton* m_copyFromDefault;
};
