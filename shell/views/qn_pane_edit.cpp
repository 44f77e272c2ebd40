/*
 * Builds the form design pane: a dialog bar of field tools above a splitter with the editor on the
 * left and the field list on the right. Create makes the two views first, since CreateBar puts
 * them in the tab order and hands the bar's controls to the editor in a CFormEditControls. From
 * then on the pane itself only forwards shortcut keys to the editor and shares out the width on a
 * resize; it handles no button click here. The editor and the field list know each other, which
 * fixes the order of their destruction.
 */
#include "shell/views/qn_pane_edit.h"

#include "foundation/ui/pane_tool_bar.h"
#include "foundation/ui/qt_text.h"
#include "foundation/ui/tool_bar_image_list.h"
#include "shell/app/commands.h"
#include "shell/app/help_viewer.h"
#include "shell/frames/pane_dialog_bar.h"
#include "shell/views/form_edit_list_view.h"
#include "shell/views/form_edit_view.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr const char* TITLE = "Form Edit";
constexpr const char* DESCRIPTION = "Design and edit form.";
// The control ids serve as object names in decimal, so the name field is found as "1056". This one
// names both the pane and its bar, and is the help id too.
constexpr int EDIT_BAR_ID = 138;
constexpr int FIELD_TOOLS_ID = 136;
constexpr int LOCATION_TOOLS_ID = 204;
constexpr int NAME_ID = 1056;
constexpr int WIDTH_ID = 1057;
constexpr int DECIMALS_ID = 1058;
constexpr int DEFAULT_NAME_ID = 1060;
constexpr int LABEL_TEXT_ID = 1112;
constexpr int IMAGE_SIZE = 16;
constexpr const char* FIELD_IMAGES = ":/icons/editor_field_tools.svg";
constexpr const char* LOCATION_IMAGES = ":/icons/editor_text_location.svg";
constexpr const char* KIND_IMAGES = ":/icons/editor_field_kinds.svg";
constexpr int KIND_QUESTION_IMAGE = 0;
constexpr int KIND_RESPONSE_IMAGE = 1;

// Each id is a base plus an offset, so subtracting the base gives the choice: 0 to 6 for the
// question type, 0 to 4 for the delimiter. A new button needs a row in BUTTON_TEXTS as well.
constexpr ToolBarButtonEntry FIELD_TOOLS[] = {
    {ID_QUESTION_TYPE_FIRST + 0, TBBS_BUTTON, 0, nullptr, 0}, {ID_QUESTION_TYPE_FIRST + 1, TBBS_BUTTON, 1, nullptr, 0},
    {ID_QUESTION_TYPE_FIRST + 2, TBBS_BUTTON, 2, nullptr, 0}, {ID_QUESTION_TYPE_FIRST + 3, TBBS_BUTTON, 3, nullptr, 0},
    {ID_QUESTION_TYPE_FIRST + 4, TBBS_BUTTON, 4, nullptr, 0}, {ID_QUESTION_TYPE_FIRST + 5, TBBS_BUTTON, 5, nullptr, 0},
    {ID_QUESTION_TYPE_FIRST + 6, TBBS_BUTTON, 6, nullptr, 0}, {0, TBBS_SEPARATOR, 0, nullptr, 0},
    {ID_DELIMITER_FIRST + 0, TBBS_CHECKBOX, 0, nullptr, 0},   {ID_DELIMITER_FIRST + 1, TBBS_CHECKBOX, 1, nullptr, 0},
    {ID_DELIMITER_FIRST + 2, TBBS_CHECKBOX, 2, nullptr, 0},   {ID_DELIMITER_FIRST + 3, TBBS_CHECKBOX, 3, nullptr, 0},
    {ID_DELIMITER_FIRST + 4, TBBS_CHECKBOX, 4, nullptr, 0},
};

// Check-group buttons of the label modes.
constexpr std::uint32_t TBBS_CHECKGROUP = 0x200;
constexpr ToolBarButtonEntry LOCATION_TOOLS[] = {
    {ID_TEXT_LOCATION_FIRST + 0, TBBS_CHECKGROUP, 0, nullptr, 0},
    {ID_TEXT_LOCATION_FIRST + 1, TBBS_CHECKGROUP, 1, nullptr, 0},
    {ID_TEXT_LOCATION_FIRST + 2, TBBS_CHECKGROUP, 2, nullptr, 0},
};

// The status-bar prompt and the tool tip of each button.
struct ButtonText
{
    int command;
    const char* prompt;
    const char* tip;
};

// Looked up by command, so the order of the rows is free. The two insert commands are in it
// because insertButton takes its caption from here.
constexpr ButtonText BUTTON_TEXTS[] = {
    {ID_QUESTION_TYPE_FIRST + 0, "Multiple Choice", "Multiple Choice"},
    {ID_QUESTION_TYPE_FIRST + 1, "Single Response", "Single Response"},
    {ID_QUESTION_TYPE_FIRST + 2, "Fixed Length Text", "Fixed Length Text"},
    {ID_QUESTION_TYPE_FIRST + 3, "Variable Length Text", "Variable Length Text"},
    {ID_QUESTION_TYPE_FIRST + 4, "Yes or No", "Yes or No"},
    {ID_QUESTION_TYPE_FIRST + 5, "Float", "Float"},
    {ID_QUESTION_TYPE_FIRST + 6, "Currency", "Currency"},
    {ID_DELIMITER_FIRST + 0, "No Delimiter", " No Delimter"},
    {ID_DELIMITER_FIRST + 1, "< > Delimiter ", "< > Delimiter"},
    {ID_DELIMITER_FIRST + 2, "{ } Delimiter", "{ } Delimiter"},
    {ID_DELIMITER_FIRST + 3, "[  ] Delimiter", "[  ] Delimiter"},
    {ID_DELIMITER_FIRST + 4, "(  ) Delimiter", "(  ) Delimiter"},
    {ID_TEXT_LOCATION_FIRST + 0, "Text is Right", "Text is Right"},
    {ID_TEXT_LOCATION_FIRST + 1, "Text is Left", "Text is Left"},
    {ID_TEXT_LOCATION_FIRST + 2, "Text is Manually Entered", "Text is Manually Entered"},
    {ID_INSERT_RESPONSE, "Insert Response", "Insert Response"},
    {ID_INSERT_QUESTION, "Insert Question", "Insert Question"},
};

// The first row with the command, or null when none has it.
const ButtonText* FindButtonText(int command)
{
    for (const ButtonText& text : BUTTON_TEXTS)
        if (text.command == command)
            return &text;
    return nullptr;
}

// The tip doubles as the action's text. A command without a row leaves the action as it was.
void GiveTexts(QAction& action, int command)
{
    if (const ButtonText* text = FindButtonText(command)) {
        action.setText(ToQString(text->tip));
        action.setToolTip(ToQString(text->tip));
        action.setStatusTip(ToQString(text->prompt));
    }
}

// The widths of the fields in characters of the bar's font, so that another font or scale still fits them.
constexpr int NAME_CHARACTERS = 12;
constexpr int WIDTH_CHARACTERS = 4;
constexpr int DECIMALS_CHARACTERS = 4;
constexpr int LABEL_TEXT_CHARACTERS = 28;

// The dialog bar in a window too narrow for it: it keeps its size and scrolls sideways, so that nothing in it is
// squeezed or clipped.
class CBarScrollArea : public QScrollArea
{
public:
    explicit CBarScrollArea(QWidget* parent) : QScrollArea(parent)
    {
        setObjectName(QStringLiteral("barScroll"));
        setFrameShape(QFrame::NoFrame);
        // The bar grows with the area but is not made smaller than its minimum size hint; below
        // that width the area scrolls.
        setWidgetResizable(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // Asks for the bar's height, plus the scroll bar's while the area is too narrow: a bar 60 high
    // with a scroll bar of 15 asks for 75. It also notes which of the two it answered, for
    // resizeEvent to compare.
    QSize sizeHint() const override
    {
        const QSize bar = widget() ? widget()->sizeHint() : QSize();
        m_bScrolling = NeedsScrollBar();
        return {bar.width(), bar.height() + (m_bScrolling ? horizontalScrollBar()->sizeHint().height() : 0)};
    }
    // No minimum width, so the bar does not keep the window from being made narrower.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    // Only a change between scrolling and not scrolling asks for a new layout. Asking on each
    // resize would lay the pane out again for nothing.
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        // The height asked for counts the scroll bar only while it shows.
        if (NeedsScrollBar() != m_bScrolling)
            updateGeometry();
    }

private:
    bool NeedsScrollBar() const { return widget() && widget()->minimumSizeHint().width() > width(); }

    // Mutable because sizeHint, which is const, sets it.
    mutable bool m_bScrolling = false;
};

// Room for that many digits, plus one line height for the frame and margins: with digits 7 wide
// and a font 16 high, 4 characters give 7 * 4 + 16 = 44.
int CharactersWide(const QWidget& widget, int characters)
{
    return widget.fontMetrics().horizontalAdvance(QLatin1Char('0')) * characters + widget.fontMetrics().height();
}

} // namespace

CQNPaneEdit::CQNPaneEdit(CQuorinDoc& document, int index, QWidget* parent)
    : CQNPane(document, index, TITLE, DESCRIPTION, parent)
{
}

CQNPaneEdit::~CQNPaneEdit()
{
    // The field list shows the editor's targets and selects in the editor: it goes first.
    if (m_editor)
        m_editor->SetFieldList(nullptr);
    // Deleting the list takes it out of the splitter, so Qt does not delete it a second time with
    // the splitter's children.
    delete m_fieldList;
}

bool CQNPaneEdit::Create()
{
    setObjectName(QString::number(EDIT_BAR_ID));
    SetHelpId(*this, EDIT_BAR_ID);
    // In the pane from the start: the bar's tab order leads into the editor, and Qt orders only widgets of one
    // window.
    m_splitter = new QSplitter(Qt::Horizontal, this);
    // With the minimum widths below, neither view can be dragged out of sight.
    m_splitter->setChildrenCollapsible(false);
    m_editor = new CFormEditView(Document(), m_splitter);
    m_fieldList = new CFormEditListView(*m_editor, m_splitter);
    // The list got the editor in its constructor, so this second half of the link can only follow
    // here.
    m_editor->SetFieldList(m_fieldList);
    m_editor->setMinimumWidth(50);
    m_fieldList->setMinimumWidth(50);
    // Both are already children of the splitter; adding them again settles the order, editor at
    // index 0 and list at index 1, which the stretch factors and LayoutPanes rely on.
    m_splitter->addWidget(m_editor);
    m_splitter->addWidget(m_fieldList);
    m_splitter->setStretchFactor(0, 2);
    m_splitter->setStretchFactor(1, 1);
    CreateBar();
    SetContent(m_splitter);
    SetPaneView(m_editor);
    LayoutPanes(width());
    // Must come after CreateBar, which gives the editor the controls of this exchange.
    m_editor->DoDataExchange(false);
    return true;
}

void CQNPaneEdit::CreateBar()
{
    CPaneDialogBar& bar = CreateDialogBar();
    bar.setObjectName(QString::number(EDIT_BAR_ID));

    // The pane owns the three image lists; the tool bars are handed bare pointers to theirs.
    m_kindImages = std::make_unique<CToolBarImageList>();
    m_kindImages->CreateFromStrip(QString::fromLatin1(KIND_IMAGES), IMAGE_SIZE, IMAGE_SIZE);
    // Makes a button with icon and caption, owned by the bar. It connects nothing: the buttons
    // reach the editor through SetControls.
    const auto insertButton = [&](int command, int image) {
        auto* button = new QToolButton(&bar);
        button->setObjectName(QString::number(command));
        button->setIcon(m_kindImages->GetIcon(image));
        button->setText(ToQString(FindButtonText(command)->tip));
        if (const ButtonText* text = FindButtonText(command)) {
            button->setToolTip(ToQString(text->tip));
            button->setStatusTip(ToQString(text->prompt));
        }
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        return button;
    };
    QToolButton* insertQuestion = insertButton(ID_INSERT_QUESTION, KIND_QUESTION_IMAGE);
    QToolButton* insertResponse = insertButton(ID_INSERT_RESPONSE, KIND_RESPONSE_IMAGE);

    m_fieldImages = std::make_unique<CToolBarImageList>();
    m_fieldImages->CreateFromStrip(QString::fromLatin1(FIELD_IMAGES), IMAGE_SIZE, IMAGE_SIZE);
    m_fieldTools = new CPaneToolBar(FIELD_TOOLS_ID, &bar);
    m_fieldTools->CreateButtons(FIELD_TOOLS, m_fieldImages.get());
    m_locationImages = std::make_unique<CToolBarImageList>();
    m_locationImages->CreateFromStrip(QString::fromLatin1(LOCATION_IMAGES), IMAGE_SIZE, IMAGE_SIZE);
    m_locationTools = new CPaneToolBar(LOCATION_TOOLS_ID, &bar);
    m_locationTools->CreateButtons(LOCATION_TOOLS, m_locationImages.get());
    // An action's data holds its command, which picks its texts; an action without data is passed
    // over.
    for (CPaneToolBar* tools : {m_fieldTools, m_locationTools})
        for (QAction* action : tools->actions())
            if (action->data().isValid())
                GiveTexts(*action, action->data().toInt());

    auto* defaultName = new QCheckBox(QStringLiteral("Default Name"), &bar);
    defaultName->setObjectName(QString::number(DEFAULT_NAME_ID));
    auto* name = new QLineEdit(&bar);
    name->setObjectName(QString::number(NAME_ID));
    name->setFixedWidth(CharactersWide(*name, NAME_CHARACTERS));
    auto* width = new QLineEdit(&bar);
    width->setObjectName(QString::number(WIDTH_ID));
    // Digits only, but the pattern also matches an empty text, so the operator can clear the
    // field.
    width->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), width));
    width->setFixedWidth(CharactersWide(*width, WIDTH_CHARACTERS));
    auto* decimals = new QComboBox(&bar);
    decimals->setObjectName(QString::number(DECIMALS_ID));
    // A number outside the list can be typed, and NoInsert keeps it from being added to the list.
    decimals->setEditable(true);
    decimals->setInsertPolicy(QComboBox::NoInsert);
    for (const char* item : {"0", "1", "2", "3", "4"})
        decimals->addItem(QString::fromLatin1(item));
    // The icon width is added as room for the drop-down arrow beside the text.
    decimals->setMinimumWidth(CharactersWide(*decimals, DECIMALS_CHARACTERS) + decimals->iconSize().width());
    auto* labelText = new QLineEdit(&bar);
    labelText->setObjectName(QString::number(LABEL_TEXT_ID));
    labelText->setMinimumWidth(CharactersWide(*labelText, LABEL_TEXT_CHARACTERS));

    bar.AddLine();
    bar.AddLabel("Question", false, 81, insertQuestion);
    bar.AddLabel("Type", true, 218, m_fieldTools);
    // A caption without a control: the delimiter buttons belong to m_fieldTools, which was added
    // under "Type".
    bar.AddCaption("Delimiters", true, 319, 200);
    bar.AddLabel("Other", true, 100, defaultName);
    bar.AddLine();
    bar.AddLabel("Response", false, 80, insertResponse);
    bar.AddLabel("Name", true, 80, name);
    bar.AddLabel("Width", true, 35, width);
    bar.AddLabel("Decimals", true, 80, decimals);
    bar.AddLabel("Tx. Location", false, 154, m_locationTools);
    bar.AddLabel("Text", true, 154, labelText);
    // Fixed at their full width, so the bar's layout neither squeezes nor stretches them. This
    // needs the captions and buttons to be in place already.
    for (QWidget* control :
         std::initializer_list<QWidget*>{insertQuestion, insertResponse, m_fieldTools, m_locationTools})
        control->setFixedWidth(std::max(control->minimumWidth(), control->sizeHint().width()));
    // Moves the bar from the pane's column into a scroll area at the top of it. The scroll area
    // then owns the bar, while the pointers to its controls stay valid. With another kind of
    // layout the bar stays where it is.
    if (auto* column = qobject_cast<QVBoxLayout*>(layout())) {
        column->removeWidget(&bar);
        auto* scroll = new CBarScrollArea(this);
        scroll->setWidget(&bar);
        column->insertWidget(0, scroll);
    }

    // The insert buttons' keys also work from the field list and the bar.
    const struct
    {
        int command;
        const char* key;
    } KEYS[] = {{ID_INSERT_QUESTION, "Alt+Q"}, {ID_INSERT_QUESTION, "Ctrl+Space"}, {ID_INSERT_RESPONSE, "Alt+R"}};
    for (const auto& key : KEYS) {
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(key.key)), this);
        // Active while the focus is in the pane or in a widget inside it, so the keys stay free
        // elsewhere in the window.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // Copied for the lambda, which outlives the local key table.
        const int command = key.command;
        connect(shortcut, &QShortcut::activated, this, [this, command] { m_editor->OnCommand(command); });
    }

    // Through the fields of the bar in reading order, then the text and the field list.
    QWidget* const order[] = {insertQuestion, defaultName, insertResponse, name,       width,
                              decimals,       labelText,   m_editor,       m_fieldList};
    // Links each widget to the next, so nine widgets take eight calls. The two tool bars are not
    // in the chain.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);

    // The editor gets plain pointers; the widgets still belong to the bar.
    CFormEditControls controls;
    controls.insertQuestion = insertQuestion;
    controls.insertResponse = insertResponse;
    controls.name = name;
    controls.width = width;
    controls.decimals = decimals;
    controls.defaultName = defaultName;
    controls.labelText = labelText;
    controls.fieldTools = m_fieldTools;
    controls.locationTools = m_locationTools;
    m_editor->SetControls(controls);
}

// Two thirds for the editor and one for the list: a width of 900 gives 600 and 300. Before Create
// has made the splitter there is nothing to share out.
void CQNPaneEdit::LayoutPanes(int width)
{
    if (m_splitter)
        m_splitter->setSizes({width * 2 / 3, width / 3});
}

void CQNPaneEdit::resizeEvent(QResizeEvent* event)
{
    CQNPane::resizeEvent(event);
    // Sets the shares anew at each resize, so a position the operator dragged the splitter to
    // lasts only until the next one.
    LayoutPanes(event->size().width());
}
