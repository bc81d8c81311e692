/*
 * Turns a role name into a finished style sheet for one widget. The table holds the sheets as text
 * with colour names between percent signs; KervoTheme::sheet looks a role up, has withColours put
 * the colours in, and keeps the result for the next call. Two entries are joined from others after
 * the table is filled, because a widget has room for one sheet only. KervoTheme::setRole gives the
 * text to a widget and takes an empty result to mean that the role has no sheet of its own. Both
 * hashes live until the program ends, so a role is filled in once.
 */
#include "core/theme/kervo_theme.h"

#include <QHash>

namespace tavrin {

namespace {

// The looks of single screens and dialogs, by role. %name% is a KervoColors colour.
const QHash<QString, QString>& templates()
{
    // The lambda runs once, on the first call, and its result becomes the constant table. A plain
    // initializer list would not do, since the joined roles further down read entries that must
    // already be in the hash. Keys are matched exactly, letter case included. Values come in two
    // forms: full rules with selectors, such as those of cartPanel, and bare declarations, such as
    // font-weight: 600; for semibold. Qt applies bare declarations to the widget and to its
    // children as well, so a selector is needed wherever the children must not pick up the look.
    static const QHash<QString, QString> table = [] {
    // Rule order matters inside a sheet: of two matching rules with equal weight Qt takes the
    // later one, and an attribute such as [selected="true"] weighs as much as a state such as
    // :hover. In navigationSidebar the selected rule follows the hover rule, so a selected entry
    // keeps brandBlue under the mouse; the chips do the same with :checked. Focused fields give up
    // padding for a thicker border to keep the text still: in dialog 1 + 8 px becomes 2 + 7 px,
    // and tenderedInput goes from 30 to 29 px on the left for the same reason.
    QHash<QString, QString> t = {
        // Every modal dialog (KervoDialog), with or without the application theme.
        {QStringLiteral("dialog"), QStringLiteral(R"(
QDialog { background: %surface%; }
QLabel { color: %primaryText%; background: transparent; }
QScrollArea#dialogBody, QWidget#dialogBodyContent { background: %surface%; border: none; }
QLabel[kervoRole="dialogTitle"] { font-size: 19px; font-weight: 700; }
QLabel[kervoRole="dialogSection"] { font-size: 13px; font-weight: 700; color: %secondaryText%; }
QLabel[kervoRole="dialogCaption"] { font-size: 12px; color: %secondaryText%; }
QFrame[kervoRole="dialogBox"] { background: %fieldFill%; border: 1px solid %border%; border-radius: 14px; }
QFrame[kervoRole="dialogDivider"] { background: %border%; border: none; max-height: 1px; min-height: 1px; }
QLineEdit {
    background: %surface%; border: 1px solid %dialogInputBorder%; border-radius: 10px; padding: 8px 10px;
    font-size: 14px; color: %primaryText%; selection-background-color: %lightBlue%; selection-color: %primaryText%; }
QLineEdit:focus { border: 2px solid %brandBlue%; padding: 7px 9px; }
QLineEdit:disabled { color: %hintText%; background: %disabledInputFill%; }
QPushButton {
    background: %brandBlue%; color: %onAccent%; border: none; border-radius: 12px; padding: 10px 18px;
    font-size: 14px; font-weight: 600; }
QPushButton:hover { background: %brandBlueHover%; }
QPushButton:pressed { background: %brandBluePressed%; }
QPushButton:disabled { background: %disabledFill%; color: %disabledButtonText%; }
/* The application's outlined, text and danger buttons (KervoTheme::makeOutlined...) look the same inside a dialog;
   the product form's remove-picture button is a text button with a sheet of its own on top. */
QPushButton[kervoRole="dialogOutlinedButton"], QPushButton[kervoRole="outlinedButton"] { background: %surface%; color: %brandBlue%; border: 1px solid %outlinedBorder%; }
QPushButton[kervoRole="dialogOutlinedButton"]:hover, QPushButton[kervoRole="outlinedButton"]:hover { background: %hoverFill%; }
QPushButton[kervoRole="dialogOutlinedButton"]:disabled, QPushButton[kervoRole="outlinedButton"]:disabled { color: %hintText%; background: %surface%; }
QPushButton[kervoRole="dialogDangerButton"], QPushButton[kervoRole="dangerButton"] { background: %danger%; color: %onAccent%; }
QPushButton[kervoRole="dialogDangerButton"]:hover, QPushButton[kervoRole="dangerButton"]:hover { background: %dangerHover%; }
QPushButton[kervoRole="dialogDangerButton"]:disabled, QPushButton[kervoRole="dangerButton"]:disabled { background: %disabledFill%; color: %disabledButtonText%; }
QPushButton[kervoRole="dialogTextButton"], QPushButton[kervoRole="textButton"], QPushButton[kervoRole="removeImageButton"] { background: transparent; color: %brandBlue%; padding: 6px 10px; }
QPushButton[kervoRole="dialogTextButton"]:hover, QPushButton[kervoRole="textButton"]:hover, QPushButton[kervoRole="removeImageButton"]:hover { background: %textButtonHover%; }
QPushButton[kervoRole="dialogTextButton"]:disabled, QPushButton[kervoRole="textButton"]:disabled, QPushButton[kervoRole="removeImageButton"]:disabled { color: %hintText%; background: transparent; }
QPushButton[kervoRole="dialogIconButton"] { background: transparent; border-radius: 17px; padding: 0; }
QPushButton[kervoRole="dialogIconButton"]:hover { background: %iconButtonHover%; }
QPushButton[kervoRole="dialogIconButton"]:disabled { background: transparent; }
QPushButton[kervoRole="dialogMethodButton"] {
    background: %surface%; color: %primaryText%; border: 1px solid %dialogInputBorder%; border-radius: 12px;
    padding: 10px 6px; font-weight: 700; }
QPushButton[kervoRole="dialogMethodButton"]:hover { background: %hoverFill%; }
QPushButton[kervoRole="dialogMethodButton"]:checked { background: %lightBlue%; border: 2px solid %brandBlue%; color: %brandBlue%; }
)")},
        // The dark header of the working frame.
        {QStringLiteral("frameHeader"), QStringLiteral(R"(
QFrame#frameHeader { background: %topBar%; border: none; }
QFrame#frameHeader QLabel { color: %topBarText%; background: transparent; }
QLabel#shiftLabel { font-size: 15px; font-weight: 700; }
QLabel#cashierLabel { font-size: 13px; color: %navText%; }
QLabel#floatLabel { font-size: 13px; font-weight: 600; color: %topBarChipText%; background: %navBackground%;
  border-radius: 8px; padding: 4px 10px; }
QFrame#statusDot { background: %statusOnline%; border-radius: 5px; }
QToolButton#menuButton { border: none; background: transparent; border-radius: 8px; }
QToolButton#menuButton:hover { background: %navBackground%; }
)")},
        {QStringLiteral("posTerminalScreen"), QStringLiteral("QWidget#posTerminalScreen { background: %screenBackground%; }")},
        // The dark sidebar and drawer.
        {QStringLiteral("navigationSidebar"), QStringLiteral(R"(
QFrame#navigationSidebar { background: %navBackground%; border: none; }
QFrame#brandLogo { background: %surface%; border-radius: 10px; }
QLabel#brandName { color: %topBarText%; font-size: 18px; font-weight: 800; background: transparent; }
QLabel#brandTagline { color: %navMuted%; font-size: 11px; background: transparent; }
QFrame#sidebarDivider { background: %navDivider%; border: none; }
QPushButton[navEntry="true"] { background: transparent; color: %navText%; text-align: left;
  padding: 0px 14px; min-height: 44px; max-height: 44px; border-radius: 10px; font-size: 13px;
  font-weight: 500; }
QPushButton[navEntry="true"]:hover { background: %navHover%; }
QPushButton[navEntry="true"][selected="true"] { background: %brandBlue%; color: %onAccent%; font-weight: 600; }
QPushButton#endShiftButton { background: transparent; color: %endShiftText%; border: 1px solid %endShiftBorder%;
  border-radius: 12px; min-height: 40px; max-height: 40px; padding: 0px; font-size: 13px;
  font-weight: 600; }
QPushButton#endShiftButton:hover { background: %endShiftHover%; }
)")},
        {QStringLiteral("sectionPage"), QStringLiteral(R"(
QWidget#sectionPage { background: %screenBackground%; }
QLabel#sectionTitle { font-size: 24px; font-weight: 700; color: %primaryText%; }
)")},
        {QStringLiteral("productQrDialog"), QStringLiteral(R"(
QDialog#productQrDialog { background: %surface%; }
QLabel#qrTitle { font-size: 18px; font-weight: 700; color: %primaryText%; }
QFrame#qrFrame { background: %surface%; border: 1px solid %border%; border-radius: 16px; }
QLabel#qrProductName { font-size: 16px; font-weight: 700; color: %primaryText%; }
QLabel#qrProductCode { font-size: 12px; font-weight: 700; color: %accentText%; background: %lightBlue%;
  border-radius: 8px; padding: 3px 10px; }
QLabel#qrSellingPrice { font-size: 14px; color: %secondaryText%; }
QLabel#qrError { color: %errorText%; font-size: 12px; }
QPushButton#qrCloseButton { min-height: 42px; border-radius: 12px; font-weight: 600; }
)")},
        // Quantity and price sheets over the register.
        {QStringLiteral("cartLineSheet"), QStringLiteral(R"(
QLabel#dialogTitle { font-size: 18px; font-weight: 700; color: %primaryText%; }
QLabel#dialogPrompt { font-size: 13px; color: %secondaryText%; }
QLineEdit#lineInput { font-size: 22px; font-weight: 700; padding: 10px; border-radius: 10px;
  border: 1.5px solid %brandBlue%; background: %fieldFill%; color: %primaryText%; }
QFrame#priceField { border-radius: 10px; border: 1.5px solid %brandBlue%; background: %fieldFill%; }
QFrame#priceField[error="true"] { border-color: %danger%; }
QFrame#priceField QLineEdit { font-size: 22px; font-weight: 700; border: none; background: transparent;
  padding: 10px 0px; color: %primaryText%; }
QLabel#pricePrefix { font-size: 22px; font-weight: 700; color: %secondaryText%; padding-left: 12px; }
QLabel#priceError { font-size: 12px; color: %danger%; padding-left: 4px; }
QPushButton#removeButton { background: transparent; color: %destructiveText%; border: 1px solid %errorBorder%; }
QPushButton#removeButton:hover { background: %destructiveHover%; }
QPushButton#cancelButton { background: transparent; color: %brandBlue%; border: 1px solid %border%; }
QPushButton#cancelButton:hover { background: %hoverFill%; }
QPushButton { min-height: 38px; padding: 0px 18px; border-radius: 12px; font-weight: 600; }
)")},
        {QStringLiteral("cartPanel"), QStringLiteral(R"(
QFrame#cartPanel { background: %surface%; border: none; }
QFrame#cartPanel[side="true"] { border-left: 1px solid %border%; }
QLabel#cartTitle { font-size: 17px; font-weight: 700; color: %primaryText%; }
QLabel#cartCount { font-size: 12px; font-weight: 600; color: %accentText%; background: %lightBlue%;
  border-radius: 9px; padding: 1px 8px; }
QPushButton#clearCartButton { background: transparent; color: %destructiveText%; font-weight: 600;
  padding: 4px 10px; border-radius: 8px; }
QPushButton#clearCartButton:hover { background: %destructiveHover%; }
QLabel#cartEmpty { color: %hintText%; font-size: 14px; }
QFrame#cartLine { background: transparent; border: none; border-bottom: 1px solid %lineDivider%; }
QLabel#lineName { font-size: 14px; font-weight: 700; color: %primaryText%; }
QFrame#cartLine QLabel { background: transparent; border: none; }
QToolButton#pricePencil { border: none; background: transparent; padding: 0px; }
QToolButton#priceButton { border: none; background: transparent; color: %secondaryText%; font-size: 12px;
  padding: 2px 0px; }
QToolButton#priceButton:hover { color: %brandBlue%; }
QToolButton#minusButton, QToolButton#plusButton { border: 1px solid %border%; background: %surface%;
  border-radius: 14px; }
QToolButton#minusButton:hover, QToolButton#plusButton:hover { background: %textButtonHover%; }
QToolButton#quantityButton { border: 1px solid %quantityBorder%; background: %quantityFill%; border-radius: 8px;
  font-size: 14px; font-weight: 700; color: %primaryText%; }
QToolButton#quantityButton:hover { border-color: %brandBlue%; }
QLabel#lineSubtotal { font-size: 14px; font-weight: 700; color: %primaryText%; }
QFrame#cartFooter { background: %footerFill%; border: none; border-top: 1px solid %border%; }
QLabel#subtotalLabel { font-size: 14px; color: %secondaryText%; font-weight: 600; }
QLabel#subtotalValue { font-size: 20px; font-weight: 800; color: %brandBlue%; }
QPushButton#checkoutButton { min-height: 48px; font-size: 14px; font-weight: 700; border-radius: 12px; }
QFrame#dragHandle { background: %dragHandle%; border-radius: 2px; }
)")},
        {QStringLiteral("cartLines"), QStringLiteral("QScrollArea { background: transparent; }")},
        {QStringLiteral("cartLinesHost"), QStringLiteral("QWidget#cartLinesHost { background: %surface%; }")},
        {QStringLiteral("registerView"), QStringLiteral(R"(
QWidget#registerView { background: %screenBackground%; }
QLineEdit#codeEntry { min-height: 44px; border-radius: 12px; border: 1px solid %border%;
  background: %surface%; padding: 0px 10px; font-size: 14px; color: %primaryText%; }
QLineEdit#codeEntry:focus { border: 1.5px solid %brandBlue%; }
QPushButton#scanButton { min-height: 46px; border-radius: 12px; padding: 0px 18px; font-weight: 600; }
QPushButton#scanButton[iconOnly="true"] { padding: 0px; min-width: 46px; max-width: 46px; }
QPushButton[chip="true"] { background: %surface%; color: %chipText%; border: 1px solid %chipBorder%;
  border-radius: 16px; padding: 0px 16px; min-height: 32px; max-height: 32px; font-size: 13px;
  font-weight: 500; }
QPushButton[chip="true"]:hover { background: %chipHover%; }
QPushButton[chip="true"]:checked { background: %lightBlue%; color: %accentText%; border-color: %lightBlue%;
  font-weight: 700; }
QLabel#productsEmpty { color: %hintText%; font-size: 14px; }
QFrame#bottomBar { background: %surface%; border: none; border-top: 1px solid %border%; }
QLabel#bottomBarSummary { font-size: 13px; color: %secondaryText%; font-weight: 600; }
QLabel#bottomBarTotal { font-size: 18px; color: %brandBlue%; font-weight: 800; }
QPushButton#viewCartButton { min-height: 44px; border-radius: 12px; padding: 0px 20px; font-weight: 700; }
QScrollArea#categoryChips { background: transparent; border: none; }
QWidget#categoryChipHost { background: transparent; }
)")},
        // The white panel of an in-window sheet, by placement.
        {QStringLiteral("overlayPanelCenter"), QStringLiteral("QFrame#overlayPanel { background: %surface%; border: none; border-radius: 20px; }")},
        {QStringLiteral("overlayPanelBottom"), QStringLiteral("QFrame#overlayPanel { background: %surface%; border: none; border-radius: 0px; border-top-left-radius: 20px; border-top-right-radius: 20px; }")},
        {QStringLiteral("overlayPanelLeft"), QStringLiteral("QFrame#overlayPanel { background: %surface%; border: none; border-radius: 0px; }")},
        {QStringLiteral("pdfPreviewScroll"), QStringLiteral("QScrollArea { background: %previewBackdrop%; border: none; }")},
        {QStringLiteral("pdfPreviewPages"), QStringLiteral("background: %previewBackdrop%;")},
        {QStringLiteral("pdfPreviewError"), QStringLiteral("color: %previewErrorText%; background: %previewErrorBackground%; padding: 12px; border-radius: 6px;")},
        // The scanner's camera area: light text on black.
        {QStringLiteral("cameraArea"), QStringLiteral(R"(
#cameraArea { background: %cameraBackground%; border-radius: 16px; }
#cameraArea QLabel { color: %cameraText%; }
)")},
        {QStringLiteral("cameraCaption"), QStringLiteral("color: %cameraText%; font-size: 13px; background: %cameraBackground%; padding: 4px 6px;")},
        {QStringLiteral("cameraMessage"), QStringLiteral("color: %cameraText%; font-size: 13px; background: %cameraBackground%; padding: 4px 6px; border-radius: 6px;")},
        {QStringLiteral("cameraOffIcon"), QStringLiteral("background: %cameraBackground%; padding: 2px;")},
        // The transfer scanner's viewport and its texts on it.
        {QStringLiteral("scannerViewport"), QStringLiteral("#scannerViewport { background: %topBar%; border-radius: 16px; }")},
        {QStringLiteral("scannerMessage"), QStringLiteral("color: %topBarText%; font-size: 14px;")},
        {QStringLiteral("scannerMismatch"), QStringLiteral("color: %errorText%; font-size: 13px;")},
        // The counts of a bundle before a merge.
        {QStringLiteral("countChip"), QStringLiteral("background: %lightBlue%; color: %brandBlue%; border-radius: 10px; padding: 5px 10px; font-weight: 600;")},
        // The installer choice on the installer tab: chips as on the register.
        {QStringLiteral("installerChips"), QStringLiteral(R"(
QPushButton[chip="true"] { background: %surface%; color: %chipText%; border: 1px solid %chipBorder%;
  border-radius: 16px; padding: 0px 16px; min-height: 32px; max-height: 32px; font-size: 13px; font-weight: 500; }
QPushButton[chip="true"]:hover { background: %chipHover%; }
QPushButton[chip="true"]:checked { background: %lightBlue%; color: %accentText%; border-color: %lightBlue%; font-weight: 700; }
)")},
        // A page laid over the whole window (data transfer): opaque, like a screen of its own.
        {QStringLiteral("fullPage"), QStringLiteral("QWidget[kervoRole=\"fullPage\"] { background: %screenBackground%; }")},
        {QStringLiteral("checkoutQrFrame"), QStringLiteral("background: %surface%; border: 1px solid %border%; border-radius: 10px;")},
        // Single labels, buttons and fields of the dialogs and screens, by what they show.
        {QStringLiteral("scannerTitle"), QStringLiteral("font-size: 17px; font-weight: 700;")},
        {QStringLiteral("previewTitle"), QStringLiteral("font-weight: bold; font-size: 17px;")},
        {QStringLiteral("catalogTitle"), QStringLiteral("font-weight: bold; font-size: 19px;")},
        {QStringLiteral("catalogTitleNarrow"), QStringLiteral("font-weight: bold; font-size: 15px;")},
        {QStringLiteral("clearBackground"), QStringLiteral("background: transparent;")},
        {QStringLiteral("codeInput"), QStringLiteral("QLineEdit { padding-right: 44px; }")},
        {QStringLiteral("mutedText13"), QStringLiteral("font-size: 13px; color: %secondaryText%;")},
        {QStringLiteral("mutedText14"), QStringLiteral("font-size: 14px; color: %secondaryText%;")},
        {QStringLiteral("semibold"), QStringLiteral("font-weight: 600;")},
        {QStringLiteral("bold"), QStringLiteral("font-weight: 700;")},
        {QStringLiteral("value14"), QStringLiteral("font-size: 14px; font-weight: 600;")},
        {QStringLiteral("value16"), QStringLiteral("font-size: 16px; font-weight: 700;")},
        {QStringLiteral("value16Heavy"), QStringLiteral("font-size: 16px; font-weight: 800;")},
        {QStringLiteral("value16Accent"), QStringLiteral("font-size: 16px; font-weight: 800; color: %brandBlue%;")},
        {QStringLiteral("amountLarge"), QStringLiteral("font-size: 20px; font-weight: 800;")},
        {QStringLiteral("dialogErrorText"), QStringLiteral("color: %errorText%;")},
        {QStringLiteral("profitValue"), QStringLiteral("color: %success%; font-weight: 700;")},
        // The sale's completion and checkout.
        {QStringLiteral("priorityBadge"), QStringLiteral("background: %lightBlue%; color: %brandBlue%; border-radius: 12px; padding: 6px 16px; font-size: 16px; font-weight: 700;")},
        {QStringLiteral("changeText"), QStringLiteral("font-size: 16px; font-weight: 700; color: %successText%;")},
        {QStringLiteral("totalCaption"), QStringLiteral("font-size: 14px; font-weight: 800; letter-spacing: 0.5px;")},
        {QStringLiteral("totalValue"), QStringLiteral("font-size: 24px; font-weight: 800; color: %brandBlue%;")},
        {QStringLiteral("tenderedInput"), QStringLiteral("QLineEdit { font-size: 20px; font-weight: 700; padding-left: 30px; } QLineEdit:focus { padding-left: 29px; }")},
        {QStringLiteral("pesoSign"), QStringLiteral("font-size: 20px; font-weight: 700; color: %secondaryText%;")},
        {QStringLiteral("scanNote"), QStringLiteral("font-size: 13px; font-weight: 600; color: %brandBlue%; background: %lightBlue%; border-radius: 8px; padding: 6px 8px;")},
        {QStringLiteral("confirmButton"), QStringLiteral("QPushButton { font-size: 15px; font-weight: 800; border-radius: 14px; }")},
        {QStringLiteral("changeBoxEnough"), QStringLiteral(R"(
#changeBox { background: %successBackground%; border-radius: 12px; }
QLabel { color: %successText%; font-size: 15px; font-weight: 700; }
#changeValue { font-size: 19px; font-weight: 800; }
)")},
        {QStringLiteral("changeBoxShort"), QStringLiteral(R"(
#changeBox { background: %errorBackground%; border-radius: 12px; }
QLabel { color: %errorText%; font-size: 15px; font-weight: 700; }
#changeValue { font-size: 19px; font-weight: 800; }
)")},
        {QStringLiteral("productGrid"), QStringLiteral("QAbstractItemView { background: transparent; border: none; }")},
        {QStringLiteral("productCards"), QStringLiteral("QListView { background: transparent; border: none; }")},
        // Closing a shift.
        {QStringLiteral("actualCashInput"), QStringLiteral("QLineEdit { font-size: 16px; font-weight: 600; }")},
        {QStringLiteral("differenceOver"), QStringLiteral("font-size: 17px; font-weight: 800; color: %successText%;")},
        {QStringLiteral("differenceShort"), QStringLiteral("font-size: 17px; font-weight: 800; color: %errorText%;")},
        {QStringLiteral("gateBadge"), QStringLiteral("QLabel#gateBadge { background: %lightBlue%; border-radius: 18px; }")},
        // Products and profit sharing.
        {QStringLiteral("removeImageButton"), QStringLiteral("QPushButton { color: %errorText%; padding: 2px 0px; text-align: left; }")},
        {QStringLiteral("marginBox"), QStringLiteral(R"(
QFrame#marginBox { background: %lightBlue%; border-radius: 12px; border: none; }
QFrame#marginBox QLabel { color: %brandBlue%; font-size: 14px; }
QLabel#marginValue { font-weight: 700; }
)")},
        {QStringLiteral("marginBoxNegative"), QStringLiteral(R"(
QFrame#marginBox { background: %errorBackground%; border-radius: 12px; border: none; }
QFrame#marginBox QLabel { color: %errorText%; font-size: 14px; }
QLabel#marginValue { font-weight: 700; }
)")},
        {QStringLiteral("linkedNote"), QStringLiteral("QLabel#linkedNote { color: %brandBlue%; background: %lightBlue%; border-radius: 10px; padding: 10px 12px; font-size: 13px; }")},
        {QStringLiteral("linkedNoteEmpty"), QStringLiteral("QLabel#linkedNote { color: %secondaryText%; background: %fieldFill%; border-radius: 10px; padding: 10px 12px; font-size: 13px; }")},
        {QStringLiteral("profitSharingScreen"), QStringLiteral(R"(
QPushButton[kervoRole="sharingIconButton"] { background: transparent; border: none; border-radius: 17px; padding: 0; }
QPushButton[kervoRole="sharingIconButton"]:hover { background: %iconButtonHover%; }
QLabel[kervoRole="sharingBadge"] { background: %lightBlue%; color: %brandBlue%; border-radius: 10px; padding: 2px 9px;
  font-size: 12px; font-weight: 700; }
QLabel[kervoRole="sharingAvatar"] { background: %lightBlue%; color: %brandBlue%; border-radius: 20px; font-size: 16px; font-weight: 700; }
QLabel[kervoRole="sharingShare"] { background: %lightBlue%; color: %brandBlue%; border-radius: 8px; padding: 4px 10px;
  font-size: 12px; font-weight: 700; }
QLabel[kervoRole="sharingRowTitle"] { font-size: 14px; font-weight: 700; }
QLabel[kervoRole="sharingRowCaption"] { font-size: 12px; color: %secondaryText%; }
QLabel[kervoRole="sharingCardHeading"] { font-size: 16px; font-weight: 700; }
QLabel[kervoRole="sharingEmpty"] { font-size: 13px; color: %hintText%; padding: 16px 4px; }
QFrame[kervoRole="sharingDivider"] { background: %border%; border: none; min-height: 1px; max-height: 1px; }
QFrame[kervoRole="sharingRow"] { background: %fieldFill%; border: 1px solid %border%; border-radius: 12px; }
)")},
        // Messages: the snack bar by kind and the error box of forms and dialogs.
        {QStringLiteral("snackBar"), QStringLiteral("QFrame#snackBar { background: %snackBar%; border-radius: 8px; } QLabel { color: %onAccent%; background: transparent; font-size: 14px; }")},
        {QStringLiteral("snackBarInfo"), QStringLiteral("QFrame#snackBar { background: %brandBlue%; border-radius: 8px; } QLabel { color: %onAccent%; background: transparent; font-size: 14px; }")},
        {QStringLiteral("snackBarError"), QStringLiteral("QFrame#snackBar { background: %danger%; border-radius: 8px; } QLabel { color: %onAccent%; background: transparent; font-size: 14px; }")},
        {QStringLiteral("errorBox"), QStringLiteral(R"(
QFrame[kervoRole="errorBox"] { background: %errorBackground%; border: 1px solid %errorBorder%; border-radius: 10px; }
QLabel { background: transparent; border: none; color: %errorText%; font-size: 13px; font-weight: 600; }
)")},
    };
    // Roles that add to another role's look: a widget has one role.
    t.insert(QStringLiteral("productQrDialog"), t.value(QStringLiteral("dialog")) + t.value(QStringLiteral("productQrDialog")));
    // Joins the panel's look with the rules for its contents, because setStyleSheet replaces a
    // widget's whole sheet and a second one cannot be added later. Both sources are full rules;
    // bare declarations could not be joined like this. The base text goes first, so that the more
    // particular text wins where two rules weigh the same. value() gives an empty string for a
    // missing key, so a misspelt name would drop half the look without any message. A new key is
    // used here, which leaves both sources usable alone, while productQrDialog above replaces its
    // own shorter entry.
    t.insert(QStringLiteral("cartLinePanel"),
             t.value(QStringLiteral("overlayPanelCenter")) + t.value(QStringLiteral("cartLineSheet")));
    // The joined roles have to be in the hash by now, because the table is constant from here on.
    // KervoTheme::sheet depends on that: it keeps the text it made from an entry and does not
    // compare it with the table again. productQrDialog shows what joining gives: its
    // #qrCloseButton takes the colours and the 10px 18px padding from the dialog part, and the
    // 42px minimum height from its own part.
    return t;
    }();
    // Hands out a reference to the one table, so a lookup copies no hash. Reading it with value()
    // leaves it unchanged and gives an empty string for an unknown role. Entries with colours
    // still hold their %name% marks, which Qt cannot read as colours, so a text from here has to
    // go through withColours before a widget gets it.
    return table;
}

} // namespace

// Looks a role up in two steps: first among the finished sheets, then in the table. A role without
// an entry, such as card, gives an empty string, and setRole then relies on the application's
// sheet. Colour names in the table must consist of letters and be listed in TAVRIN_KERVO_COLORS,
// because withColours finds no others. Selectors on properties, such as
// QFrame#priceField[error="true"], are matched when the widget is polished, so code that changes
// such a property afterwards has to call repolish, or the old look stays.
QString KervoTheme::sheet(const QString& role)
{
    // Filled once per role; style sheets are only built on the UI thread.
    static QHash<QString, QString> filled;
    // Looks for a sheet finished earlier. constFind leaves the hash as it is, whereas the []
    // operator would add an empty entry for a new role, and that role would then pass for one
    // already filled. The hash has no lock around it, which is why the rule about the UI thread
    // matters: an insert from a second thread could move the entries during this search.
    auto it = filled.constFind(role);
    // First request for this role: take its text, put the colours in and store the result. For
    // profitValue the table gives color: %success%; font-weight: 700; and the stored text has the
    // colour's value in place of %success%. The next call for that role finds the stored text and
    // skips the search for marks. An unknown role takes the same path and is stored as an empty
    // string, so it is not worked out again either. insert may move the entries and make older
    // iterators invalid, so the iterator is set anew from its result.
    if (it == filled.cend())
        it = filled.insert(role, withColours(templates().value(role)));
    // The iterator points at a stored entry on both paths, so it can be read without another
    // check. The string is returned by value: QString shares its data until one side changes it,
    // so this costs little, and a caller that edits its copy does not alter the stored sheet. A
    // reference into the hash would not last, because a later insert for another role can move the
    // entries.
    return *it;
}

} // namespace tavrin
