/*
 * Renders materials to the HTML data sheet and searches the resulting string for exact fragments,
 * in both forms of the page: the one shown in the program and the one for export. Most tests take
 * the material from material(), set the few fields they are about and call toHtmlPage(); the chart
 * rows are also built directly with appendOdosetsChart(). Tag case, spaces and line breaks in the
 * expected pieces are part of what is compared. Materials are local to each test, but
 * makerSettings() writes to the shared configuration and has to undo that.
 */
#include "BrelvikConfig.h"
#include "MakerTexts.h"
#include "MaterialDataSheet.h"
#include "RawMaterial.h"
#include "Singleton.h"
#include "TestEnvironment.h"
#include "TestMaterials.h"

#include <QRegularExpression>
#include <QSettings>
#include <QUrl>
#include <QtTest>

namespace {

// Both arguments turn up in expected text: the Id 345 in the reference "AB345", the name in the
// fragments of nameLink().
RawMaterial material()
{
    return makeTestMaterial(345, "Hedione");
}

// The value of every href, or of every src, in the page.
QStringList attributeValues(const QString &page, const QString &attribute)
{
    QStringList values;
    // Finds double-quoted values only, in upper or lower case attribute names. The attribute goes
    // into the pattern unescaped, so it must hold no characters special to regular expressions.
    QRegularExpression quoted(attribute + "=\"([^\"]*)\"", QRegularExpression::CaseInsensitiveOption);
    auto it = quoted.globalMatch(page);
    while (it.hasNext())
        values << it.next().captured(1);
    return values;
}

} // namespace

class TestDataSheet : public QObject
{
    Q_OBJECT

private slots:
    void invalidMaterial_data()
    {
        QTest::addColumn<bool>("exporting");
        QTest::newRow("in-program") << false;
        QTest::newRow("export") << true;
    }

    void invalidMaterial()
    {
        QFETCH(bool, exporting);
        // A default-made material stays invalid even with a name, and the page for it is an empty
        // string rather than a sheet with blank rows.
        RawMaterial m;
        m.Name = "Not stored";
        QCOMPARE(toHtmlPage(m, exporting), QString());
    }

    void pictureReference_data()
    {
        QTest::addColumn<QString>("picNo");
        QTest::addColumn<QString>("picture");
        // A picture number counts when the whole text is a positive number. Empty, "0", "-1" and
        // "12a" fall back to image.jpg, while "12" becomes PIC/12.ADS.
        QTest::newRow("none") << "" << "image.jpg";
        QTest::newRow("zero") << "0" << "image.jpg";
        QTest::newRow("negative") << "-1" << "image.jpg";
        QTest::newRow("no number") << "12a" << "image.jpg";
        QTest::newRow("twelve") << "12" << "PIC/12.ADS";
    }

    void pictureReference()
    {
        QFETCH(QString, picNo);
        QFETCH(QString, picture);
        RawMaterial m = material();
        m.PicNo = picNo;
        QVERIFY(toHtmlPage(m, true).contains("<center><img src=\"" + picture + "\" alt=\"\" border=\"0\" hspace=\"0\"></center>"));
        QVERIFY(!toHtmlPage(m, false).contains("<img"));
    }

    void reference_data()
    {
        QTest::addColumn<QString>("stockRef");
        QTest::addColumn<QString>("reference");
        QTest::newRow("stock reference") << "HE-100*" << "HE-100*";
        QTest::newRow("class letters and Id") << "" << "AB345";
    }

    void reference()
    {
        QFETCH(QString, stockRef);
        QFETCH(QString, reference);
        RawMaterial m = material();
        m.StockRef6 = stockRef;
        // The class letters are set in both rows, so the first row also proves that a stock
        // reference wins over them. With an empty stock reference, "ABw" and Id 345 give "AB345":
        // the w does not appear.
        m.CLass2 = "ABw";
        QVERIFY(toHtmlPage(m, true).contains("<FONT SIZE=\"2\">Ref: " + reference + "</Font>"));
    }

    void chartEntries()
    {
        QString page;
        appendOdosetsChart(Odosets(), page);
        QCOMPARE(page, QString());

        Odosets profile;
        profile['A'] = 10;
        profile['C'] = 5.5;
        // Text already in the page must survive, since the chart rows are appended to it.
        page = "x";
        appendOdosetsChart(profile, page);
        // Letters become indexes counted from A: C is 2, which picks both its description and its
        // colour number. B has no value and gets no row.
        QCOMPARE(page, "xg.addRow(10); g.addlabl(\"" + Odosets::descriptions[0] + "\"); g.addclr(0);"
                       "g.addRow(5.5); g.addlabl(\"" + Odosets::descriptions[2] + "\"); g.addclr(2);");

        // The description of T holds quotes of its own.
        Odosets smoke;
        // In the page the label reads Tar\'n\'Smoke: a backslash stands before each single quote,
        // and JavaScript drops it again when it reads the string.
        smoke['T'] = 1;
        page.clear();
        appendOdosetsChart(smoke, page);
        QVERIFY(page.contains("Tar\\'n\\'Smoke"));
    }

    void chartInPage()
    {
        RawMaterial m = material();
        // A material without classes still gets a chart script, just one with no rows between the
        // axis labels and build().
        QVERIFY(toHtmlPage(m, true).contains("g.yLabel = \"\";\ng.build();</SCRIPT>"));
        Odosets profile;
        profile['Z'] = 2;
        m.Class = profile;
        const QString page = toHtmlPage(m, true);
        QVERIFY(page.contains("var g = new Graph(200,75);\ng.xLabel = \"<i>The Odoset</i>\";"));
        // Z is the last letter, index 25. Its row must come before build(), which ends the script.
        QVERIFY(page.contains("g.addclr(25);g.build();</SCRIPT>"));
        QVERIFY(!toHtmlPage(m, false).contains("Graph"));
    }

    void nameLink_data()
    {
        QTest::addColumn<bool>("exporting");
        QTest::addColumn<QString>("sku");
        QTest::addColumn<bool>("linked");
        // The name becomes a link when both conditions hold, an exported page and an SKU; each of
        // the other rows drops one of them.
        QTest::newRow("export with SKU") << true << "KV-12" << true;
        QTest::newRow("export without SKU") << true << "" << false;
        QTest::newRow("in-program with SKU") << false << "KV-12" << false;
    }

    void nameLink()
    {
        QFETCH(bool, exporting);
        QFETCH(QString, sku);
        QFETCH(bool, linked);
        RawMaterial m = material();
        m.SKU = sku;
        const QString page = toHtmlPage(m, exporting);
        const QString size = exporting ? "+3" : "+2";
        const QString link = "<a href=\"https://brelvik.example/view.php?pro_id=KV-12\" target=\"_blank\" rel=\"noopener\">Hedione</a>";
        if (linked)
            QVERIFY(page.contains("<b><font size=\"" + size + "\">" + link + "</font></b>\n"));
        else
            QVERIFY(page.contains("<b><font size=\"" + size + "\">Hedione</font></b>\n"));
        // Searches the complete page, so a product link in some other place would be noticed too.
        QCOMPARE(page.contains("view.php"), linked);
    }

    void makerSettings()
    {
        {
            auto settings = Singleton<BrelvikConfig>::instance()->settings();
            settings->setValue(MakerTexts::WebSiteKey, "https://shop.test");
            settings->setValue(MakerTexts::CasLookupKey, "https://cas.test/?q=");
            settings->setValue(MakerTexts::PageTitleKey, "Sheet <1>");
        }
        RawMaterial m = material();
        m.SKU = "S1";
        m.CasNo = "50-00-0";
        const QString page = toHtmlPage(m, true);
        {
            // The keys go before the checks start: a failing QVERIFY returns from the function at
            // once, and the test addresses would then stay in the configuration for the tests that
            // follow.
            auto settings = Singleton<BrelvikConfig>::instance()->settings();
            settings->remove(MakerTexts::WebSiteKey);
            settings->remove(MakerTexts::CasLookupKey);
            settings->remove(MakerTexts::PageTitleKey);
        }
        QVERIFY(page.contains("<a href=\"https://shop.test/view.php?pro_id=S1\""));
        QVERIFY(page.contains("<center><a href=\"https://shop.test\" target=\"_blank\""));
        QVERIFY(page.contains("<a href=\"https://cas.test/?q=50-00-0\">50-00-0</a></td></tr><tr>"));
        QVERIFY(page.contains("<title>Sheet &lt;1&gt;</title>"));
        // Without settings, every address lies under the reserved domain.
        m.FEMA = "2345";
        for (const QString &href : attributeValues(toHtmlPage(m, true), "href"))
            QVERIFY2(href.startsWith('#') || QUrl(href).host().endsWith("brelvik.example"), qPrintable(href));
    }

    void alwaysPresentRows()
    {
        const QString page = toHtmlPage(material(), false);
        for (const char *piece : {
                 "Odour & Description:",
                 "Perfumery Uses:",
                 "Flavour Uses:",
                 "9 = Very Good Performance<br>\n8 = Good Performance<br>\n",
                 "0 = XX Not recommended for use<br>\n",
                 // No scores: no grade.
                 "<tr><td>Alcoholic Perfume</td><td></td><td>&nbsp;</td></tr>\n",
                 "<tr><td>Incense</td><td></td><td>&nbsp;</td></tr>\n",
                 "<tr><td>Tobacco</td><td></td><td>&nbsp;</td></tr>\n",
             })
            QVERIFY2(page.contains(QLatin1String(piece)), piece);
        // One heading belongs to the perfume table and one to the flavour table; both are there
        // even without scores.
        QCOMPARE(page.count("<tr><td>Application</td><td>Suitability</td><td>Remarks"), 2);
        QVERIFY(!page.contains("Top^"));

        // Scored as a perfume: its 0s are grades; the flavours still have none.
        RawMaterial scored = material();
        QVector<short> perfume(21, 0);
        // Entry 19 comes out in the Incense row, which ties the position in the vector to the row
        // of the table.
        perfume[19] = 7;
        scored.Perfume = perfume;
        const QString scoredPage = toHtmlPage(scored, false);
        QVERIFY(scoredPage.contains("<tr><td>Alcoholic Perfume</td><td>0</td><td>&nbsp;</td></tr>\n"));
        QVERIFY(scoredPage.contains("<tr><td>Incense</td><td>7</td><td>&nbsp;</td></tr>\n"));
        QVERIFY(scoredPage.contains("<tr><td>Tobacco</td><td></td><td>&nbsp;</td></tr>\n"));
        QVERIFY(!page.contains("Important Notes:"));
    }

    void optionalRows_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");
        QTest::newRow("synonyms") << "Synonyms" << QVariant("MDJ") << "Synonyms:" << "<td valign=\"top\">MDJ<br>\n";
        QTest::newRow("contains") << "Contains" << QVariant("cis isomer") << "Contains  :" << "Contains  :</td><td><FONT SIZE=\"-1\">cis isomer</FONT>";
        QTest::newRow("occurs in") << "OccursIn" << QVariant("jasmine") << "Occurs in : " << "Occurs in : </td><td><FONT SIZE=\"-1\">jasmine</FONT>";
        QTest::newRow("aromatherapy") << "TherapyUses" << QVariant("calming") << "Aromatherapy uses:" << "Aromatherapy uses:</b></td>\n<td valign=\"top\">calming</td>";
        QTest::newRow("physical state") << "State" << QVariant("liquid") << "Physical State:" << "Physical State:</b></td>\n<td valign=\"top\">liquid</td>";
        // Gravity and refractive index are printed with four decimals, so 0.998 is shown as
        // 0.9980; the melting point -20 is shown without decimals.
        QTest::newRow("specific gravity") << "SG" << QVariant(0.998) << "Specific Gravity:" << "<b>Specific Gravity:</b></td><td valign=\"top\">0.9980</td>";
        QTest::newRow("refractive index") << "RI" << QVariant(1.4589) << "Refractive Index:" << "<b>Refractive Index:</b></td><td valign=\"top\">1.4589</td>";
        QTest::newRow("melting point") << "MP" << QVariant(-20.0) << "Melting Point:" << "<b>Melting Point:</b></td><td valign=\"top\">-20</td>";
        // For the boiling and flash points the label alone is expected, so these two rows say
        // nothing about how the number is printed.
        QTest::newRow("boiling point") << "BP" << QVariant(110.0) << "Boiling Point:" << "<b>Boiling Point:</b>";
        QTest::newRow("flash point") << "FP" << QVariant(100.0) << "Flash Point:" << "<b>Flash Point:</b>";
        // The field holds a number, but the page shows the name of the solvent instead of it.
        QTest::newRow("solubility") << "SolEtOH" << QVariant(1.0) << "Soluble in:" << "<b>Soluble in:</b></td><td valign=\"top\">Ethanol</td>";
        QTest::newRow("CAS") << "CasNo" << QVariant("24851-98-7") << "CAS.#:" << "<b>CAS.#:</b></td><td><a href=\"https://cas.brelvik.example/lookup?cas=24851-98-7\">24851-98-7</a></td></tr><tr>";
        // Single-letter fields travel through the QVariant as an int code, which optionalRows()
        // casts back to char.
        QTest::newRow("RIFM") << "RIFM" << QVariant(int('Y')) << "<b>RIFM</b>" << "<b>RIFM</b></td><td>Y</td></tr>\n";
        QTest::newRow("EEC") << "EEC" << QVariant(int('N')) << "<b>EEC</b>" << "<b>EEC</b></td><td>N</td></tr>\n";
        QTest::newRow("FEMA") << "FEMA" << QVariant("3804") << "FEMA No" << "<b>FEMA No</b></td><td><a href=\"https://fema.brelvik.example/lookup?fema=3804\">3804</a></td></tr>\n";
        // The stored code is replaced by its wording: "3" is shown as "Synthetic origin".
        QTest::newRow("origin") << "NaTid" << QVariant("3") << "NatID Status" << "<b>NatID Status</b></td><td>Synthetic origin</td>";
        QTest::newRow("FCC") << "FCC" << QVariant(int('F')) << "<b>FCC</b>" << "<b>FCC</b></td><td>F</td></tr>\n";
        QTest::newRow("FDA") << "FDA" << QVariant("GRAS") << "<b>FDA</b>" << "<b>FDA</b></td><td>GRAS</td>";
        QTest::newRow("CoE") << "CoE" << QVariant("2100") << "<b>CoE</b>" << "<b>CoE</b></td><td>2100</td>";
        QTest::newRow("tariff") << "Tarif" << QVariant("2915") << "NAFTA H.#:" << "<b>NAFTA H.#:</b></td><td>2915</td>";
    }

    void optionalRows()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QString, label);
        QFETCH(QString, shown);
        for (bool exporting : { false, true }) {
            RawMaterial m = material();
            QVERIFY(!toHtmlPage(m, exporting).contains(label));
            // The field is looked up by name and its type found by casting. A null pointer fails
            // all three casts and so ends in QFAIL, as does a property of another type. The
            // pointer belongs to m, hence a fresh material and a fresh lookup for each form of the
            // page.
            AnyProperty *p = m.property(field);
            if (auto *f = dynamic_cast<Property<QString> *>(p)) {
                *f = "   ";
                // A text of blanks counts as empty, so the row must stay away just as it does for
                // an unset field.
                QVERIFY(!toHtmlPage(m, exporting).contains(label));
                *f = value.toString();
            } else if (auto *d = dynamic_cast<Property<double> *>(p)) {
                *d = value.toDouble();
            } else if (auto *c = dynamic_cast<Property<char> *>(p)) {
                *c = static_cast<char>(value.toInt());
            } else {
                QFAIL("unknown field");
            }
            QVERIFY2(toHtmlPage(m, exporting).contains(shown), qPrintable(shown));
        }
    }

    void numbers()
    {
        RawMaterial m = material();
        // Whole numbers lose their decimals and a single digit gets a space in front, as in
        // "Impact  5." and "use  1%". Fractions in the perfume line keep what they need (0.1),
        // while the flavour line gives them two decimals: 1.5 becomes "1.50ppm" but 10 stays
        // "10ppm".
        m.Impact = 5;
        m.ClassHr = 12.5;
        m.DoseFraMin = 0.1;
        m.DoseFraMax = 5;
        m.ClassFra = 1;
        m.DoseFlaMin = 1.5;
        m.DoseFlaMax = 10;
        m.ClassFla = 2.25;
        const QString page = toHtmlPage(m, false);
        QVERIFY(page.contains("Relative Odour Impact  5. Odour Life 12.5 hours on a smelling strip."));
        QVERIFY(page.contains("Typically used 0.1% to  5% in perfume compounds, average use  1%<BR>"));
        QVERIFY(page.contains("Typically used 1.50ppm to 10ppm in finished product, average use 2.25ppm<BR>"));
    }

    void exportPieces()
    {
        const QString page = toHtmlPage(material(), true);
        QVERIFY(page.startsWith("<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\"><title>"));
        for (const char *piece : {
                 "<SCRIPT LANGUAGE=\"JavaScript1.2\" SRC=\"graph26.js\"></SCRIPT>\n<style></style>\n</head>\n",
                 "<img src=\"kvbanner.gif\"",
                 "<img src=\"kvfooter.gif\" alt=\"",
                 "<a href=\"#Synonyms\">SYNONYMS</a> | <a href=\"#Odour\">ODOUR</a> | ",
                 "Important Notes:",
                 "onclick=\"window.print()\"",
             })
            QVERIFY2(page.contains(QLatin1String(piece)), piece);
        // A lower bound, so that another section with its own link back to the top does not break
        // the test.
        QVERIFY(page.count("<a href=\"#Top\">") >= 5);
        QVERIFY(page.endsWith("</FORM>\n</body></html>\n"));
        const QString inProgram = toHtmlPage(material(), false);
        QVERIFY(inProgram.startsWith("<html>\n<head>\n<title>"));
        QVERIFY(!inProgram.contains("charset"));
        QVERIFY(inProgram.endsWith("</Center></td></tr></tbody></table></center>\n</body></html>\n"));
    }

    void hostileFields_data()
    {
        QTest::addColumn<QString>("field");
        // Each name must belong to a text property: hostileFields() dereferences the result of its
        // cast without a check, and a name of another type would crash there instead of failing.
        const char *fields[] = { "Name", "Synonyms", "Contains", "OccursIn", "OdourDescription",
                                 "PerfumeUses", "FlavourUses", "TherapyUses", "State", "CasNo",
                                 "FEMA", "FDA", "CoE", "Tarif", "NaTid", "StockRef6", "Description",
                                 "SKU", "PicNo" };
        for (const char *f : fields)
            QTest::newRow(f) << QString(f);
    }

    // A script in any field stays text; no attribute can be left by a quote.
    void hostileFields()
    {
        QFETCH(QString, field);
        // Tries several ways out at once: a tag in plain text, a double and a single quote to end
        // an attribute, a > to end a tag, and then a new element with a handler.
        const QString hostile = "<script>alert(1)</script>\"'><img src=x onerror=alert(2)>";
        RawMaterial m = material();
        *dynamic_cast<Property<QString> *>(m.property(field)) = hostile;
        // The remarks are vectors, not text properties, so they cannot be rows of the data table
        // and are filled here in each run.
        QVector<QString> remarks(21, hostile);
        m.RemarkFra = remarks;
        m.RemarkFla = remarks;
        for (bool exporting : { false, true }) {
            const QString page = toHtmlPage(m, exporting);
            QVERIFY(!page.isEmpty());
            // The page's own script tags carry a LANGUAGE attribute and do not match a bare
            // <script>. They are counted below instead: two in an export, for the chart library
            // and the chart call, and none in the program.
            QVERIFY(!page.contains("<script>", Qt::CaseInsensitive));
            QVERIFY(!page.contains("<img src=x", Qt::CaseInsensitive));
            QVERIFY(!page.contains("onerror=alert(2)>"));
            QCOMPARE(page.count("<SCRIPT"), exporting ? 2 : 0);
            // Looks for an href or src whose value does not start with a double quote. Excluding <
            // and > keeps a match within one tag, so the same words in running text do not count.
            static const QRegularExpression unquoted("<[^<>]*\\s(href|src)=[^\"]", QRegularExpression::CaseInsensitiveOption);
            QVERIFY2(!page.contains(unquoted), qPrintable(page.mid(page.indexOf(unquoted), 60)));
        }
    }

    void linkCodesAreEncoded()
    {
        RawMaterial m = material();
        m.SKU = "A'B C&D";
        // One value needs two encodings: the space and quote become %20 and %22 in the address,
        // while the visible text keeps the space and shows the quote as &quot;.
        m.CasNo = "50 00\"0";
        // A raw # would begin the fragment of the address and cut the code off after the 1, so it
        // must arrive as %23.
        m.FEMA = "1#2";
        const QString page = toHtmlPage(m, true);
        QVERIFY(page.contains("<a href=\"https://brelvik.example/view.php?pro_id=A%27B%20C%26D\" target=\"_blank\""));
        QVERIFY(page.contains("<a href=\"https://cas.brelvik.example/lookup?cas=50%2000%220\">50 00&quot;0</a>"));
        QVERIFY(page.contains("<a href=\"https://fema.brelvik.example/lookup?fema=1%232\">1#2</a>"));
    }

    void descriptionKeepsSimpleTags()
    {
        RawMaterial m = material();
        // Plain b, i and br tags pass in either case and keep the case they were typed in. Another
        // tag, an attribute or a slash as in <br/> turns the tag into text. Tags are judged one by
        // one, not in pairs, so the </b> after the escaped <b onclick=x> remains a real tag.
        m.Description = "<B>Bold</B><br>new <i>line</I> <BR> <u>u</u> <b onclick=x>b</b> & <br/>";
        const QString page = toHtmlPage(m, false);
        QVERIFY(page.contains("<div><B>Bold</B><br>new <i>line</I> <BR> &lt;u&gt;u&lt;/u&gt; "
                              "&lt;b onclick=x&gt;b</b> &amp; &lt;br/&gt;</div><br>\n"));
    }
};

// The Q_OBJECT class is declared in a .cpp file, so its generated moc code has to be included
// after it.
BRELVIK_TEST_MAIN(TestDataSheet)
#include "tst_datasheet.moc"
