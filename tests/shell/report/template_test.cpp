/*
 * Tests for the template registry and parser: embedded templates are looked up by bare name and
 * all of them parse, page size, margins, bands and text items are read from the sample, quoted
 * text keeps its inner quotes and trailing blanks, and every rejected template yields a
 * ReportError whose message starts with the template's name and the line at fault.
 */
#include <gtest/gtest.h>

#include "report_fixtures.h"

namespace arvale::report {
namespace {

// Lookup takes the base name only, so a name with an extension such as ".rpt" finds nothing.
TEST(TemplateRegistry, EmbeddedTemplatesAreFoundByBaseName) {
  EXPECT_FALSE(TemplateText("sample").empty());
  EXPECT_FALSE(TemplateText("schedule").empty());
  EXPECT_TRUE(TemplateText("no_such_report").empty());
  EXPECT_TRUE(TemplateText("sample.rpt").empty());
  // Every embedded template must parse: a broken one would only show when a user asks for it.
  for (const std::string& name : TemplateNames())
    EXPECT_NO_THROW(ParseTemplate(TemplateText(name), name)) << name;
}

// The sample page is US Letter in millimetres: 215.9 by 279.4.
TEST(TemplateParse, ReadsPageBandsAndItems) {
  Template t = testing::Embedded("sample");
  ASSERT_EQ(t.sections.size(), 1u);
  const PageSection& page = t.sections[0];
  EXPECT_EQ(page.orientation, Orientation::Portrait);
  EXPECT_DOUBLE_EQ(page.widthMm, 215.9);
  EXPECT_DOUBLE_EQ(page.heightMm, 279.4);
  EXPECT_DOUBLE_EQ(page.marginLeft, 10);
  ASSERT_GE(page.bands.size(), 2u);
  const Band& title = page.bands[0];
  EXPECT_EQ(title.kind, BandKind::Title);
  ASSERT_EQ(title.texts.size(), 1u);
  EXPECT_EQ(title.texts[0].text, "Factors for a Life or Lives");
  EXPECT_TRUE(title.texts[0].font.bold);
  EXPECT_EQ(title.texts[0].align, Align::Center);
  // With no width given, the text runs from x to the right margin. With both margins at 10, that
  // is 215.9 - 10 - 10 = 195.9.
  EXPECT_DOUBLE_EQ(title.texts[0].width, 195.9);  // no w=: up to the right margin
  EXPECT_EQ(page.bands.back().kind, BandKind::PageFooter);
}

TEST(TemplateParse, TextKeepsInnerQuotesAndTrailingBlanks) {
  // In this template, "margins=" sets every side, and "landscape" swaps the page to 279.4 mm wide.
  Template t = ParseTemplate(
      "page landscape margins=12\n"
      "data frxUserDataSet1\n"
      "text x=0 w=30 \"[frxUserDataSet1.\"field1\"]\"\n"
      "text x=30 w=30 font=Courier italic \"Loan Date:  \"\n");
  const PageSection& s = t.sections[0];
  EXPECT_EQ(s.orientation, Orientation::Landscape);
  EXPECT_DOUBLE_EQ(s.widthMm, 279.4);
  // The content width subtracts both side margins: 279.4 - 12 - 12 = 255.4.
  EXPECT_DOUBLE_EQ(s.ContentWidth(), 279.4 - 24);
  const Band& data = s.bands[0];
  EXPECT_EQ(data.dataSet, "frxUserDataSet1");
  // Only the outermost quotes delimit the text, so the quotes inside it survive.
  EXPECT_EQ(data.texts[0].text, "[frxUserDataSet1.\"field1\"]");
  EXPECT_EQ(data.texts[1].text, "Loan Date:  ");
  EXPECT_EQ(data.texts[1].font.family, "Courier");
  EXPECT_TRUE(data.texts[1].font.italic);
  EXPECT_GT(data.height, 0);  // tall enough for its items when no height is given
}

TEST(TemplateParse, BadTemplatesNameTheLineAndTheFault) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"page\nband\ntext x=1 \"a\n", "t line 3: text has no closing quotation mark"},
      {"page\nband\nsquare x=1\n", "t line 3: unknown keyword 'square'"},
      {"page\nband\ntext sise=12 \"a\"\n", "t line 3: unknown attribute 'sise' for 'text'"},
      {"page\nband\ntext x=abc \"a\"\n", "t line 3: 'x' needs a number, not 'abc'"},
      {"page\nband\ntext x=150 w=60 \"a\"\n", "t line 3: the text runs past the right margin"},
      {"page\nband\ntext align=middle \"a\"\n", "t line 3: 'align' is left, center or right"},
      {"page\nband\ntext x=1 x=2 \"a\"\n", "t line 3: attribute 'x' given twice"},
      {"page\nband\ntext x=1\n", "t line 3: 'text' needs its text in quotation marks"},
      {"page\ntext \"a\"\n", "t line 2: 'text' outside a band"},
      {"page\nband height=-4\n", "t line 2: 'height' must lie between 0 and 279.4"},
      {"page portrait landscape\n", "t line 1: a page is either portrait or landscape"},
      {"page\ndata\n", "t line 2: 'data' needs the name of its data set"},
      {"page\ndataheader\ntext \"h\"\nband\n", "t line 2: 'dataheader' must come right before"},
      {"page\ntitle\ntitle\n", "t line 3: a page has only one 'title' (the first is on line 2)"},
      {"page\nband\nline w=5 h=5\n", "t line 3: a line is horizontal (w=) or vertical (h=)"},
      {"page\nband\ntext bold=yes \"a\"\n", "t line 3: 'bold' takes no value"},
      {"page\nband \"x\"\n", "t line 2: 'band' takes no quoted text"},
      {"# only a comment\n", "t line 2: the template has no page"},
      {"", "t line 1: the template has no page"},
  };
  // A template that parses without an error counts as a failure, and so does a message with a
  // different start.
  for (const Case& c : cases) {
    try {
      ParseTemplate(c.text, "t");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ReportError& e) {
      EXPECT_TRUE(std::string(e.what()).starts_with(c.message)) << e.what();
    }
  }
}

}  // namespace
}  // namespace arvale::report
