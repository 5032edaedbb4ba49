// Every text of both forms is whole in the font the program draws with: the forms place
// their widgets at fixed pixel sizes, so a font wider than they were made for cuts texts off.

#include "forms/CSetupBase.h"
#include "forms/CToolBase.h"
#include "app/dialogfont.h"

#include <QApplication>
#include <QFontInfo>
#include <QStyleOption>
#include <QTest>

#include <memory>

namespace {

std::unique_ptr<QDialog> makeForm(const QString &form)
{
    if (form == "CToolBase")
        return std::make_unique<CToolBase>();
    return std::make_unique<CSetupBase>();
}

// The texts a widget shows: those of the form, and those the program puts there later.
QStringList textsOf(QWidget *widget)
{
    if (auto *box = qobject_cast<QGroupBox *>(widget))
        return {box->title()};
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return {button->text()};
    if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
    if (qobject_cast<QProgressBar *>(widget))
        return {"100%"};
    auto *label = qobject_cast<QLabel *>(widget);
    if (!label)
        return {};
    if (label->objectName() == "winLabel")
        return {label->text(), "W-XP"};
    return {label->text()};
}

// Where the style draws the widget's text, in the widget's own coordinates; the text is cut
// where this area ends.
QRect textArea(QWidget *widget)
{
    QStyle *style = widget->style();
    if (auto *radio = qobject_cast<QRadioButton *>(widget)) {
        QStyleOptionButton option;
        option.initFrom(radio);
        return style->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
    }
    if (auto *button = qobject_cast<QPushButton *>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        if (button->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        return style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    }
    if (auto *box = qobject_cast<QGroupBox *>(widget)) {
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.textAlignment = box->alignment();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        // The title's area is as wide as the title; the box ends it at its own edge.
        return style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box) & box->rect();
    }
    if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        return style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    }
    if (auto *bar = qobject_cast<QProgressBar *>(widget)) {
        QStyleOptionProgressBar option;
        option.initFrom(bar);
        option.textVisible = true;
        return style->subElementRect(QStyle::SE_ProgressBarLabel, &option, bar);
    }
    return qobject_cast<QLabel *>(widget)->contentsRect();
}

} // namespace

class TestTextFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fontsFound_data();
    void fontsFound();
    void textFitsItsWidget_data();
    void textFitsItsWidget();
};

void TestTextFit::initTestCase()
{
    useDialogFont();
}

// The fit below proves what users see only when fontconfig finds the fonts the program asks
// for, not a stand-in of other widths.
void TestTextFit::fontsFound_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QString>("family");
    QTest::newRow("dialog font") << QApplication::font() << "Liberation Sans Narrow";
    QTest::newRow("Courier New of the Windows label") << CToolBase().winLabel->font() << "Liberation Mono";
}

void TestTextFit::fontsFound()
{
    QFETCH(QFont, font);
    QFETCH(QString, family);
    QCOMPARE(QFontInfo(font).family(), family);
}

void TestTextFit::textFitsItsWidget_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    for (const QString form : {"CToolBase", "CSetupBase"}) {
        const auto dialog = makeForm(form);
        for (QWidget *widget : dialog->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            QList<QWidget *> widgets{widget};
            if (qobject_cast<QGroupBox *>(widget))
                widgets << widget->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
            for (QWidget *shown : widgets)
                for (const QString &text : textsOf(shown))
                    QTest::addRow("%s %s \"%s\"", qPrintable(form), qPrintable(shown->objectName()), qPrintable(text))
                        << form << shown->objectName() << text;
        }
    }
}

void TestTextFit::textFitsItsWidget()
{
    QFETCH(QString, form);
    QFETCH(QString, name);
    QFETCH(QString, text);
    const auto dialog = makeForm(form);
    auto *widget = dialog->findChild<QWidget *>(name);
    QVERIFY(widget);
    const QSize needed = widget->fontMetrics().size(Qt::TextShowMnemonic, text);
    const QRect area = textArea(widget);
    QVERIFY2(needed.width() <= area.width() && needed.height() <= area.height(),
             qPrintable(QString("the text needs %1 x %2 pixels, %3 has %4 x %5 for it")
                            .arg(needed.width())
                            .arg(needed.height())
                            .arg(widget->metaObject()->className())
                            .arg(area.width())
                            .arg(area.height())));
}

QTEST_MAIN(TestTextFit)
#include "tst_textfit.moc"
