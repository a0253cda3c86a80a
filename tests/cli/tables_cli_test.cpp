// arvale-calc --table: the federal actuarial tables for one rate, checked against published rows.

#include <sstream>

#include "run_cli.h"

namespace {

using namespace arvale::cli_test;

class Tables : public RunCli {
protected:
    // The CSV rows of a table, each split into its cells.
    std::vector<std::vector<std::string>> csv(std::vector<std::string> args) {
        args.push_back("--csv");
        const CliOutcome r = calc(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        std::vector<std::vector<std::string>> rows;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> cells;
            std::istringstream fields(line);
            for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
            if (!line.empty() && line.back() == ',') cells.push_back("");
            rows.push_back(cells);
        }
        return rows;
    }
};

struct PublishedRow {
    std::vector<std::string> args;
    std::vector<std::string> row;  // the row as published, first cell the age, years or months
};

TEST_F(Tables, PublishedRows) {
    const std::vector<PublishedRow> cases = {
        // Table S, Life Table 2010CM (the default): check values of the 2023 regulations.
        {{"--table", "S", "--rate", "3.2"}, {"75", "9.4053", "0.30097", "0.69903"}},
        {{"--table", "S", "--rate", "3.2"}, {"31", "23.8334", "0.76267", "0.23733"}},
        {{"--table", "S", "--rate", "3.2"}, {"46", "20.0146", "0.64047", "0.35953"}},
        {{"--table", "s", "--rate", "4.6", "--mortality", "2010cm"}, {"65", "11.7691", "0.54138", "0.45862"}},
        // Table S under Life Table 2000CM, and under 90CM as extended below 2.2 percent in 2009.
        {{"--table", "S", "--rate", "2.2", "--mortality", "2000CM"}, {"65", "14.0065", "0.30814", "0.69186"}},
        {{"--table", "S", "--rate", "0.2", "--mortality", "90CM"}, {"0", "69.6289", "0.13926", "0.86074"}},
        {{"--table", "S", "--rate", "1.0", "--mortality", "90CM"}, {"9", "48.1420", "0.48142", "0.51858"}},
        // Table B: the annuity certain of 10 years at 10 percent.
        {{"--table", "B", "--rate", "10"}, {"10", "6.1446", "0.614457", "0.385543"}},
        // Tables K and J at 10 percent.
        {{"--table", "K", "--rate", "10"}, {"10.0%", "1.0000", "1.0244", "1.0368", "1.0450", "1.0482"}},
        {{"--table", "J", "--rate", "10.0"}, {"10.0%", "1.1000", "1.0744", "1.0618", "1.0534", "1.0502"}},
        // Table U(1), Life Table 2010CM, age 77 on both sides of the example's interpolation.
        {{"--table", "U1", "--rate", "4.8"}, {"77", "0.61491"}},
        {{"--table", "U(1)", "--rate", "5.0"}, {"77", "0.60343"}},
        {{"--table", "u1", "--rate", "5.2"}, {"77", "0.59223"}},
        // Table D: the example's factors for 12 years at 7.4 and 7.6 percent.
        {{"--table", "D", "--rate", "7.4"}, {"12", "0.397495"}},
        {{"--table", "D", "--rate", "7.6"}, {"12", "0.387314"}},
        // Table F(3.2), 6 to 7 months; Table F(9.6), quarterly, first payment 3 months on.
        {{"--table", "F", "--rate", "3.2"}, {"6", "7", "0.984374", "0.976683", "", ""}},
        {{"--table", "F", "--rate", "9.6"}, {"3", "4", "0.977344", "0.955452", "0.944628", ""}},
    };
    for (const auto& c : cases) {
        const auto rows = csv(c.args);
        bool found = false;
        for (const auto& row : rows)
            if (!row.empty() && row[0] == c.row[0]) {
                EXPECT_EQ(row, c.row) << c.args[1] << " " << c.args[3];
                found = true;
            }
        EXPECT_TRUE(found) << c.args[1] << " " << c.args[3] << ": no row " << c.row[0];
    }
}

TEST_F(Tables, WholeTablesInThePublishedLayout) {
    struct Shape {
        std::vector<std::string> args;
        std::vector<std::string> header;
        std::size_t rows;  // after the header
        std::string firstLabel, lastLabel;
    };
    const std::vector<Shape> shapes = {
        {{"--table", "S", "--rate", "3.2"}, {"Age", "Annuity", "Life Estate", "Remainder"}, 110, "0", "109"},
        {{"--table", "B", "--rate", "3.2"}, {"Years", "Annuity", "Income Interest", "Remainder"}, 60, "1", "60"},
        {{"--table", "K", "--rate", "3.2"}, {"Interest Rate", "Annual", "Semiannual", "Quarterly", "Monthly", "Weekly"}, 1, "3.2%", "3.2%"},
        {{"--table", "U1", "--rate", "5.347"}, {"Age", "Remainder"}, 110, "0", "109"},
        {{"--table", "D", "--rate", "5.347"}, {"Years", "Remainder"}, 60, "1", "60"},
        {{"--table", "F", "--rate", "3.2"}, {"At Least", "But Less Than", "Annual", "Semiannual", "Quarterly", "Monthly"}, 13, "0", "12"},
    };
    for (const auto& s : shapes) {
        const auto rows = csv(s.args);
        ASSERT_EQ(rows.size(), s.rows + 1) << s.args[1];
        EXPECT_EQ(rows[0], s.header);
        EXPECT_EQ(rows[1][0], s.firstLabel);
        EXPECT_EQ(rows.back()[0], s.lastLabel);
        for (const auto& row : rows) EXPECT_EQ(row.size(), s.header.size()) << s.args[1];
    }

    // The printed form: the title, then columns aligned on the right.
    const CliOutcome r = calc({"--table", "S", "--rate", "3.2"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find("  1 ")),
              "Table S (3.2): single life factors based on Life Table 2010CM, interest at 3.2 percent\n"
              "\n"
              "Age  Annuity  Life Estate  Remainder\n"
              "  0  28.0802      0.89857    0.10143\n");
}

TEST_F(Tables, BadRequestsExitWith2AndSayWhy) {
    expectRefused(ARVALE_CALC, {
        {{"--table", "Q", "--rate", "3.2"}, "unknown table 'Q' (S, B, K, J, U1, D or F)"},
        {{"--table", "S"}, "--table needs --rate"},
        {{"--table"}, "--table needs a table name"},
        {{"--table", "S", "--rate", "abc"}, "--rate 'abc' is not a number"},
        {{"--table", "S", "--rate", "3.3"}, "Table S is published at the Section 7520 rates, multiples of 0.2 percent"},
        {{"--table", "F", "--rate", "3.25"}, "multiples of 0.2 percent"},
        {{"--table", "B", "--rate", "0"}, "give a rate above 0 and at most 30 percent"},
        {{"--table", "K", "--rate", "-2"}, "give a rate above 0 and at most 30 percent"},
        {{"--table", "S", "--rate", "30.2"}, "give a rate above 0 and at most 30 percent"},
        {{"--table", "U1", "--rate", "100"}, "at least 0 and below 100 percent"},
        {{"--table", "D", "--rate", "nan"}, "is not a number"},
        {{"--table", "S", "--rate", "3.2", "--mortality", "2020CM"}, "--mortality '2020CM' is not a mortality table"},
        {{"--table", "B", "--rate", "3.2", "--mortality", "2000CM"}, "Table B does not use a mortality table"},
        {{"--table", "S", "--rate", "3.2", "TForm1"}, "--table prints a table on its own"},
        {{"--table", "S", "--rate", "3.2", "--json"}, "--table prints a table on its own"},
        {{"TForm1", "--rate", "3.2"}, "--rate and --mortality go with --table"},
        {{"TForm1", "--csv"}, "--csv goes with --table"},
    });
}

}  // namespace
