/*
 * Shows the form for one product, new or existing, checks what was typed and stores it through the
 * repository. The constructor fills the fields and, for a new product, asks in the background for
 * a code to propose. While the form is open, a change in either price redraws the margin box, and
 * m_picturePath holds the picture choice until save writes it. save reads the fields, stops at the
 * first one that fails, and otherwise hands a finished copy of the product to submit, so the
 * database work does not touch the widgets.
 */
#include "product_form_dialog.h"

#include "core/errors.h"
#include "core/format.h"
#include "core/platform/async.h"
#include "core/platform/clock.h"
#include "core/platform/plugins.h"
#include "core/theme/back_office_icons.h"
#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/error_box.h"
#include "core/widgets/product_image_cache.h"
#include "core/widgets/product_image_widget.h"
#include "features/products/repositories/product_repository.h"

#include <QAbstractButton>
#include <QDebug>
#include <QDoubleValidator>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace tavrin {

namespace {

QColor color(QRgb rgb) { return kervoColor(rgb); }

// The 80 x 80 picture box: the chosen picture cropped to fill it, or an add-photo icon over
// the word "Image" when there is none or its file is gone.
class PictureBox : public QAbstractButton {
public:
    explicit PictureBox(QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("pictureBox"));
        setFixedSize(80, 80);
        setCursor(Qt::PointingHandCursor);
        m_icon = backOfficeIconPixmap(BackOfficeIcon::AddPhoto, color(KervoColors::brandBlue), 26);
        // The box is the context object, so the connection ends with it. The stored path is
        // trimmed before comparing because setPath passes the trimmed form to the cache.
        connect(&ProductImageCache::instance(), &ProductImageCache::pictureReady, this,
                [this](const QString& path) {
                    if (m_path && m_path->trimmed() == path)
                        update();
                });
    }
    // Keeps the path as given, even when the file is missing; what to draw is decided at each
    // paint. A missing or blank path does not reach the cache.
    void setPath(const std::optional<QString>& path)
    {
        m_path = path;
        if (path && !path->trimmed().isEmpty())
            ProductImageCache::instance().refresh(path->trimmed());
        update();
    }
    // A picture is shown only when its file exists where the path says.
    bool showsPicture() const
    {
        return m_path && !m_path->trimmed().isEmpty() && QFileInfo::exists(m_path->trimmed());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset keeps the one-pixel border wholly inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // The placeholder below is drawn also when the file exists but paintProductImage reports
        // that it drew nothing.
        if (showsPicture() && paintProductImage(p, box, m_path, 14, QIcon()))
            return;
        p.setPen(QPen(color(underMouse() ? KervoColors::brandBlue : KervoColors::outlinedBorder), 1,
                      Qt::DashLine));
        p.setBrush(color(KervoColors::fieldFill));
        p.drawRoundedRect(box, 14, 14);
        // The icon is 26 wide, so it starts at (80 - 26) / 2 = 27 and ends at height 42, just
        // above the word, whose line begins at 46.
        p.drawPixmap((width() - 26) / 2, 16, m_icon);
        p.setPen(color(KervoColors::brandBlue));
        p.setFont(KervoTheme::font(12, QFont::DemiBold));
        p.drawText(QRect(0, 46, width(), 20), Qt::AlignCenter, ProductFormDialog::kImageWord);
    }
    // The border colour depends on underMouse, so entering and leaving must each ask for a
    // repaint.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    std::optional<QString> m_path;
    QPixmap m_icon;
};

QLineEdit* field(const QString& objectName, const QString& hint, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(hint);
    return edit;
}

// Adding the edit to the layout makes box its parent, whatever parent it was created with.
QWidget* labelled(const QString& label, QLineEdit* edit, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(DialogParts::label(label, QStringLiteral("section"), box));
    layout->addWidget(edit);
    return box;
}

// Lets the margin follow half-typed or empty prices. save does not use this, since there an
// unreadable price must be refused and not taken as 0.
double numberOr0(const QString& text)
{
    return parseDecimal(text.trimmed()).value_or(0.0);
}

} // namespace

// The percentage is a share of the selling price, not of the capital: 80 and 100 give a margin of
// 20 and 20.0%, while 50 and 40 give -10 and -25.0%. A price of zero or less shows 0%, which also
// avoids dividing by zero.
QString ProductFormDialog::marginText(const QString& capitalText, const QString& sellingText)
{
    const double capital = numberOr0(capitalText);
    const double price = numberOr0(sellingText);
    const double margin = price - capital;
    const double percent = price > 0 ? margin / price * 100.0 : 0.0;
    return formatMoney(margin) + QStringLiteral(" (") + formatAmount(percent, 1) + QStringLiteral("%)");
}

// Reads the texts just as marginText does, so colour and figure agree. A margin of exactly 0 is
// not negative.
bool ProductFormDialog::marginIsNegative(const QString& capitalText, const QString& sellingText)
{
    return numberOr0(sellingText) - numberOr0(capitalText) < 0;
}

// Accepts whole numbers with an optional sign: "-3" gives -3 and "+5" gives 5. Text such as "12.5"
// or "1,000", an empty field and a number too large for qint64 all give 0, so stock never stops a
// save.
qint64 ProductFormDialog::stockFromText(const QString& text)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?\\d+$"));
    const QString t = text.trimmed();
    if (!whole.match(t).hasMatch())
        return 0;
    bool ok = false;
    const qint64 value = t.toLongLong(&ok);
    return ok ? value : 0;
}

// The base class is built before the members, so the title can still test product before it is
// moved into m_product. From then on, whether m_product holds a value is what tells editing from
// adding.
ProductFormDialog::ProductFormDialog(std::optional<Product> product, std::function<void()> onSaved,
                                     QWidget* parent)
    : KervoDialog({.title = product ? kTitleEdit : kTitleAdd}, parent), m_product(std::move(product)),
      m_onSaved(std::move(onSaved))
{
    setWidthLimit(600);
    setObjectName(QStringLiteral("productFormDialog"));
    const bool editing = m_product.has_value();
    QWidget* page = body()->parentWidget();

    // Picture row.
    auto* pictureRow = new QHBoxLayout;
    pictureRow->setSpacing(16);
    auto* pictureBox = new PictureBox(page);
    m_pictureBox = pictureBox;
    pictureRow->addWidget(pictureBox, 0, Qt::AlignTop);
    auto* pictureText = new QVBoxLayout;
    pictureText->setSpacing(4);
    auto* photoTitle = DialogParts::label(kPhotoTitle, QStringLiteral("section"), page);
    photoTitle->setObjectName(QStringLiteral("photoTitle"));
    auto* photoHint = DialogParts::label(kPhotoHint, QStringLiteral("caption"), page);
    photoHint->setWordWrap(true);
    m_removeImage = new QPushButton(kRemoveImage, page);
    m_removeImage->setObjectName(QStringLiteral("removeImageButton"));
    KervoTheme::setRole(m_removeImage, QStringLiteral("removeImageButton"));
    m_removeImage->setCursor(Qt::PointingHandCursor);
    // Push buttons in a QDialog are auto-default, so without this pressing Enter in a field could
    // trigger the removal of the picture.
    m_removeImage->setAutoDefault(false);
    pictureText->addWidget(photoTitle);
    pictureText->addWidget(photoHint);
    pictureText->addWidget(m_removeImage, 0, Qt::AlignLeft);
    pictureText->addStretch();
    pictureRow->addLayout(pictureText, 1);
    body()->addLayout(pictureRow);

    // Fields.
    m_code = field(QStringLiteral("codeField"), kCodeHint, page);
    m_name = field(QStringLiteral("nameField"), kNameHint, page);
    m_category = field(QStringLiteral("categoryField"), kCategoryHint, page);
    m_stock = field(QStringLiteral("stockField"), kStockHint, page);
    // The hint only steers the on-screen keyboard; other characters can still be typed, so the
    // text is checked on saving.
    m_stock->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_capital = field(QStringLiteral("capitalField"), kPriceHint, page);
    m_selling = field(QStringLiteral("sellingField"), kPriceHint, page);
    for (QLineEdit* e : {m_capital, m_selling})
        e->setInputMethodHints(Qt::ImhFormattedNumbersOnly | Qt::ImhPreferNumbers);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    // Code two fifths, name three fifths; the other rows in equal halves.
    grid->addWidget(labelled(kCodeLabel, m_code, page), 0, 0, 1, 4);
    grid->addWidget(labelled(kNameLabel, m_name, page), 0, 4, 1, 6);
    grid->addWidget(labelled(kCategoryLabel, m_category, page), 1, 0, 1, 5);
    grid->addWidget(labelled(kStockLabel, m_stock, page), 1, 5, 1, 5);
    grid->addWidget(labelled(kCapitalLabel, m_capital, page), 2, 0, 1, 5);
    grid->addWidget(labelled(kSellingLabel, m_selling, page), 2, 5, 1, 5);
    // Ten equal columns let one grid hold both the 4 to 6 split of the first row and the 5 to 5
    // split of the others.
    for (int c = 0; c < 10; ++c)
        grid->setColumnStretch(c, 1);
    body()->addLayout(grid);

    // Margin box.
    m_marginBox = new QFrame(page);
    m_marginBox->setObjectName(QStringLiteral("marginBox"));
    auto* marginRow = new QHBoxLayout(m_marginBox);
    marginRow->setContentsMargins(14, 10, 14, 10);
    m_marginCaption = new QLabel(kMarginLabel, m_marginBox);
    m_marginCaption->setObjectName(QStringLiteral("marginCaption"));
    m_marginValue = new QLabel(m_marginBox);
    m_marginValue->setObjectName(QStringLiteral("marginValue"));
    m_marginValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    marginRow->addWidget(m_marginCaption);
    marginRow->addStretch(1);
    marginRow->addWidget(m_marginValue);
    body()->addWidget(m_marginBox);

    m_cancel = addAction(kCancel, QStringLiteral("cancelButton"), ActionRole::Outlined);
    m_saveButton = addAction(editing ? kSaveEdit : kSaveAdd, QStringLiteral("saveButton"), ActionRole::Primary);

    // Initial values.
    if (editing) {
        m_code->setText(m_product->code);
        m_name->setText(m_product->name);
        // save parses this text again even if the user leaves it alone, so what formatAmount
        // writes must stay readable to parseDecimal.
        m_capital->setText(formatAmount(m_product->capitalPrice));
        m_selling->setText(formatAmount(m_product->sellingPrice));
        m_stock->setText(QString::number(m_product->stockQuantity));
        m_category->setText(m_product->category);
        m_picturePath = m_product->imagePath;
        // A long name shows its start, not its end.
        for (QLineEdit* field : {m_code, m_name, m_category})
            field->setCursorPosition(0);
    } else {
        m_stock->setText(QStringLiteral("0"));
        m_category->setText(kDefaultCategory);
    }

    // Connected after the initial values are set, so filling the fields does not redraw the
    // margin; the two refresh calls below bring the form up to date once.
    connect(m_capital, &QLineEdit::textChanged, this, &ProductFormDialog::refreshMargin);
    connect(m_selling, &QLineEdit::textChanged, this, &ProductFormDialog::refreshMargin);
    connect(m_pictureBox, &QAbstractButton::clicked, this, &ProductFormDialog::pickPicture);
    connect(m_removeImage, &QPushButton::clicked, this, [this] {
        // Drops only the form's choice. The picture file is not touched, and the stored product
        // changes only on saving.
        m_picturePath.reset();
        refreshPicture();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_saveButton, &QPushButton::clicked, this, &ProductFormDialog::save);
    refreshMargin();
    refreshPicture();

    // Comes last, when the code field exists and the form is complete, because the answer arrives
    // later and writes into it. An edited product keeps its own code.
    if (!editing) {
        // The proposal fills the code only while the field is still empty: typing wins.
        async::run(Lane::Database, this, [] { return ProductRepository().getNextProductCode(); },
            [this](QString code) {
                if (m_code->text().isEmpty())
                    m_code->setText(code);
            },
            // Without a proposal the field stays empty for the user to fill.
            [](const QString&) {});
    }
}

void ProductFormDialog::refreshMargin()
{
    const bool negative = marginIsNegative(m_capital->text(), m_selling->text());
    m_marginValue->setText(marginText(m_capital->text(), m_selling->text()));
    m_marginBox->setProperty("negative", negative);
    KervoTheme::setRole(m_marginBox, negative ? QStringLiteral("marginBoxNegative") : QStringLiteral("marginBox"));
}

// The cast holds because the constructor stores nothing but a PictureBox in m_pictureBox. The
// remove button follows the path and not the file, so a path whose file is gone can still be
// cleared.
void ProductFormDialog::refreshPicture()
{
    static_cast<PictureBox*>(m_pictureBox)->setPath(m_picturePath);
    m_removeImage->setVisible(m_picturePath.has_value());
}

// Cancelling the picker keeps the present picture. If the picker throws, that is only logged and
// the form stays usable, as a picture is optional.
void ProductFormDialog::pickPicture()
{
    try {
        const std::optional<QString> chosen = plugins().filePicker().openFile(this, kPickerTitle, kPickerFilter);
        if (!chosen)
            return;
        // Only the path is taken; the file is not copied here.
        m_picturePath = *chosen;
        refreshPicture();
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("Error picking image: ") + errorText(e);
    }
}

// Returns at once while an earlier save is still running, so a second click cannot store the
// product twice. Checks run in the order code and name, capital, selling price, and the first
// failure shows its message and leaves the form as it is.
void ProductFormDialog::save()
{
    if (isBusy())
        return;
    const QString code = m_code->text().trimmed();
    const QString name = m_name->text().trimmed();
    const std::optional<double> capital = parseDecimal(m_capital->text().trimmed());
    const std::optional<double> selling = parseDecimal(m_selling->text().trimmed());
    const qint64 stock = stockFromText(m_stock->text());
    QString category = m_category->text().trimmed();
    if (category.isEmpty())
        category = kDefaultCategory;

    if (code.isEmpty() || name.isEmpty()) {
        errorBox()->setMessage(kErrorRequired);
        return;
    }
    // Zero is a valid price, and so is a selling price below the capital: the margin box turns
    // negative but does not block saving.
    if (!capital || *capital < 0) {
        errorBox()->setMessage(kErrorCapital);
        return;
    }
    if (!selling || *selling < 0) {
        errorBox()->setMessage(kErrorSelling);
        return;
    }

    Product product;
    if (m_product) {
        // Starting from the loaded record carries over what the form has no field for, such as the
        // creation time and the active flag. Building a fresh Product here would lose them on
        // update.
        product = *m_product;
        // An absent description stays absent and does not turn into an empty text.
        product.description = m_product->description ? std::optional<QString>(m_product->description->trimmed())
                                                     : std::nullopt;
    } else {
        product.description = QString();
        product.isActive = true;
        product.createdAt = tavrin::now();
    }
    product.code = code;
    product.name = name;
    product.capitalPrice = *capital;
    product.sellingPrice = *selling;
    product.stockQuantity = stock;
    product.category = category;
    product.imagePath = m_picturePath;
    product.updatedAt = tavrin::now();
    const bool editing = m_product.has_value();

    // The work captures the product and the editing flag by value and creates its own repository,
    // so it needs nothing from the dialog.
    submit(m_saveButton,
        [product, editing] {
            ProductRepository repo;
            if (editing)
                repo.updateProduct(product);
            else
                repo.insertProduct(product);
        },
        m_onSaved, kSaveFailedPrefix);
}

} // namespace tavrin
