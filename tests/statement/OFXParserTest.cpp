/*
 * Exercises TOFXParser on statements from test files and from text built here. Each run feeds a
 * TReaderCollector's load and item callbacks, then checks the count the parser returns, the
 * transactions handed over, and that the collector saw the load protocol kept. Trn and Bank build
 * SGML-style statements whose value tags are left unclosed. A parametrized table covers tag case,
 * entities, ledger balances, several statements, card splits, investments, sign-on data and text
 * cut short. Further tests cover date strings, stops asked for through the progress answer, an
 * exception from the receiver, a missing file and a file decoded by the encoding its header names.
 */
#include "statement/OFXParser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "ReaderCollector.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Errors.h"
#include "platform/rtl/TextFile.h"
#include "statement/ParsedAccount.h"
#include "statement/StatementModel.h"

namespace {

// US English settings with the separators swapped: decimal comma, thousands dot. Used to see how
// the ledger text is written back in the user's notation.
rtl::FormatSettings Comma()
{
    rtl::FormatSettings fs = rtl::FormatSettings::UsEnglish();
    fs.DecimalSeparator = ",";
    fs.ThousandSeparator = ".";
    return fs;
}

// A bare calendar day, with no time part.
TDate Day(int y, int m, int d) { return rtl::EncodeDate(y, m, d); }

int ReadOfx(const std::string& text, TReaderCollector& c,
            const rtl::FormatSettings& fs = rtl::FormatSettings::UsEnglish())
{
    // Parses the text as if it came from a fixed path, passing the collector's load and item
    // callbacks, and returns the parser's count.
    return TOFXParser::ParseText(text, "/statements/jan.ofx", c.Load(), c.Item(), fs);
}

// One transaction aggregate, SGML style.
std::string Trn(const std::string& date, const std::string& amount, const std::string& extra = "")
{
    // TRNTYPE stays DEBIT for every amount. The cases show that the sign of TRNAMT alone decides
    // between AmountIn and AmountOut.
    return "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>" + date + "<TRNAMT>" + amount + extra + "</STMTTRN>\n";
}

std::string Bank(const std::string& transactions, const std::string& ledger = "")
{
    // A USD checking statement for bank 111, account 222. The LEDGERBAL aggregate appears only
    // when a ledger value is given, so an empty string means no ledger at all.
    return "<OFX>\n<BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD\n"
           "<BANKACCTFROM><BANKID>111<ACCTID>222<ACCTTYPE>CHECKING</BANKACCTFROM>\n"
           "<BANKTRANLIST>\n" +
           transactions + "</BANKTRANLIST>\n" +
           (ledger.empty() ? "" : "<LEDGERBAL><BALAMT>" + ledger + "<DTASOF>20240131</LEDGERBAL>\n") +
           "</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
}

// The parsed accounts currently registered, used to check how many accounts a statement created.
std::vector<TParsedAccount*> Accounts() { return AccountRegistry(); }

// --- The same statement in its three written forms ------------------------

TEST(OFXReader, SgmlXmlAndOneLineGiveTheSameTransactions)
{
    TStatementImportScope scope;
    std::vector<std::string> rendered[3];
    const char* files[3] = {"ofx-sgml-checking-three.ofx", "ofx-xml-checking-three.ofx",
                            "ofx-xml-one-line-checking-three.ofx"};
    // The three files hold the same statement in different layouts. Every visible field of each
    // transaction is joined into one string, so the forms can be compared line by line.
    for (int f = 0; f < 3; ++f) {
        TReaderCollector c;
        const int n = TOFXParser::ParseFile(TestDataPath(files[f]), c.Load(), c.Item(),
                                            rtl::FormatSettings::UsEnglish());
        ASSERT_EQ(n, 3) << files[f];
        ASSERT_EQ(c.Items.size(), 3u) << files[f];
        EXPECT_TRUE(c.ProtocolKept());
        for (const auto& T : c.Items) {
            rendered[f].push_back(
                std::to_string(T->Row()) + "|" + std::to_string(T->Date()) + "|" +
                std::to_string(T->InitiatedDate()) + "|" + T->Payee() + "|" + T->Memo() + "|" +
                T->CheckNum() + "|" + T->Reference() + "|" + T->TransType() + "|" +
                std::to_string(T->AmountIn()) + "|" + std::to_string(T->AmountOut()) + "|" +
                std::to_string(T->Balance()) + "|" + T->AccountID() + "|" + T->BankID() + "|" +
                T->AccountRawType() + "|" + T->Currency());
        }
    }
    // The SGML, XML and one-line XML forms must agree on every field, row numbers included.
    EXPECT_EQ(rendered[0], rendered[1]);
    EXPECT_EQ(rendered[0], rendered[2]);

    // And what they hold, read once more from the SGML form.
    TReaderCollector c;
    TOFXParser::ParseFile(TestDataPath(files[0]), c.Load(), c.Item(), rtl::FormatSettings::UsEnglish());
    ASSERT_EQ(c.Items.size(), 3u);
    const TParsedTransaction& a = *c.Items[0];
    EXPECT_EQ(a.Payee(), "Ben & Jerry's");
    EXPECT_EQ(a.Memo(), "Card 4821 <online>");
    EXPECT_DOUBLE_EQ(a.AmountOut(), 45.20);
    // The posted date carries half a day of time, while the initiated date is a bare day.
    EXPECT_DOUBLE_EQ(a.Date(), Day(2024, 1, 3) + 0.5);
    EXPECT_DOUBLE_EQ(a.InitiatedDate(), Day(2024, 1, 2));
    // Only the file's base name is kept, without its folder.
    EXPECT_EQ(a.FileName(), "ofx-sgml-checking-three.ofx");
    EXPECT_EQ(a.AccountID(), "5550001234");
    EXPECT_EQ(a.AccountName(), "CHECKING");
    EXPECT_EQ(a.AccountType(), AccountTypeBank);
    EXPECT_EQ(c.Items[1]->CheckNum(), "1045");
    EXPECT_DOUBLE_EQ(c.Items[1]->AmountOut(), 1200.00);
    EXPECT_EQ(c.Items[2]->Payee(), "Payroll Caf\xC3\xA9 Nord");
    // Oldest first: the ledger balance lands on the last line.
    EXPECT_NEAR(c.Items[2]->Balance(), 3254.80, 1e-9);
    // The balances work back from the ledger: the middle line has 754.80, and the first line has
    // 754.80 plus the 1200.00 the middle line paid out, which is 1954.80.
    EXPECT_NEAR(c.Items[1]->Balance(), 754.80, 1e-9);
    EXPECT_NEAR(c.Items[0]->Balance(), 1954.80, 1e-9);
    // The account keeps the ledger as the text it was written in, besides the number.
    EXPECT_EQ(a.Account()->RawBalance, "3254.80");
}

// --- Table of statements and what they must give ---------------------------

struct OfxCase {
    // Shown as the test's name through PrintTo and the name generator.
    const char* name;
    std::string text;
    rtl::FormatSettings fs;
    // Both the expected return value and the expected number of items handed over.
    int result;
    // Runs on the collector after the parse to check the case's own fields.
    std::function<void(const TReaderCollector&)> check;
};

// Gives gtest the case name instead of a dump of the struct.
void PrintTo(const OfxCase& c, std::ostream* os) { *os << c.name; }

class OFXReaderCases : public testing::TestWithParam<OfxCase> {};

TEST_P(OFXReaderCases, Reads)
{
    TStatementImportScope scope;
    TReaderCollector c;
    // No case stops or throws, so the count returned must equal the number of items received.
    EXPECT_EQ(ReadOfx(GetParam().text, c, GetParam().fs), GetParam().result);
    ASSERT_EQ(c.Items.size(), static_cast<std::size_t>(GetParam().result));
    EXPECT_TRUE(c.ProtocolKept());
    GetParam().check(c);
}

const rtl::FormatSettings kUs = rtl::FormatSettings::UsEnglish();

// The one-line cases show these rules. A single transaction carries the ledger itself, and the
// ledger is read with either separator under US settings. BALAMT inside AVAILBAL is passed over in
// favour of LEDGERBAL. A lower-case ofx or an OFC start tag is recognised, while text without a
// start tag gives nothing. A generic payee is replaced by the memo. Text that ends inside a
// transaction that has no amount loses that transaction.
INSTANTIATE_TEST_SUITE_P(
    Statements, OFXReaderCases,
    testing::Values(
        OfxCase{"ValueContinuedOnNextLineJoinedWithoutBlank",
                Bank("<STMTTRN><DTPOSTED>20240105<TRNAMT>-1<MEMO>first half\nsecond half\n</STMTTRN>\n"),
                kUs, 1,
                [](const TReaderCollector& c) { EXPECT_EQ(c.Items[0]->Memo(), "first halfsecond half"); }},
        OfxCase{"LowerCaseTagsAfterStartTag",
                "<OFX><stmtrs><banktranlist><stmttrn><dtposted>20240105<trnamt>7<name>x</stmttrn></stmtrs>",
                kUs, 1,
                [](const TReaderCollector& c) {
                    // Tags are matched without regard to case once the start tag is found.
                    EXPECT_DOUBLE_EQ(c.Items[0]->AmountIn(), 7);
                    EXPECT_EQ(c.Items[0]->Payee(), "x");
                }},
        OfxCase{"LowerCaseStartTagFound",
                "<ofx><STMTRS>" + Trn("20240105", "3") + "</STMTRS>", kUs, 1,
                [](const TReaderCollector& c) { EXPECT_DOUBLE_EQ(c.Items[0]->AmountIn(), 3); }},
        OfxCase{"EntitiesInNameAndMemo",
                Bank(Trn("20240105", "-1", "<NAME>A &amp; B &AMP; C &lt;x&gt; &quot;q&quot; &#233;&#xE9;"
                                           "<MEMO>&amp;amp; &bogus; & alone &#0; &#xD800;")),
                kUs, 1,
                [](const TReaderCollector& c) {
                    // Named entities in either case and numeric ones in decimal or hex are
                    // decoded, and &#233; and &#xE9; give the same bytes.
                    EXPECT_EQ(c.Items[0]->Payee(), "A & B & C <x> \"q\" \xC3\xA9\xC3\xA9");
                    // Each entity is decoded once, so the escaped ampersand leaves a literal
                    // "&amp;". Unknown names, a lone ampersand, code point zero and a lone
                    // surrogate stay as written.
                    EXPECT_EQ(c.Items[0]->Memo(), "&amp; &bogus; & alone &#0; &#xD800;");
                }},
        OfxCase{"NewestFirstLedgerOnFirst",
                Bank(Trn("20240120", "10") + Trn("20240110", "-5") + Trn("20240101", "20"), "100"),
                kUs, 3,
                [](const TReaderCollector& c) {
                    // Here the newest line comes first and takes the ledger. Each older line then
                    // takes the newer line's balance less the newer line's amount: 100, 100 - 10 =
                    // 90, then 90 - (-5) = 95. The account's balance is the ledger.
                    EXPECT_DOUBLE_EQ(c.Items[0]->Balance(), 100);
                    EXPECT_DOUBLE_EQ(c.Items[1]->Balance(), 90);
                    EXPECT_DOUBLE_EQ(c.Items[2]->Balance(), 95);
                    EXPECT_DOUBLE_EQ(c.Items[0]->Account()->Balance, 100);
                }},
        OfxCase{"OldestFirstLedgerOnLast",
                Bank(Trn("20240101", "10") + Trn("20240110", "-5") + Trn("20240120", "20"), "100"),
                kUs, 3,
                [](const TReaderCollector& c) {
                    // Here the oldest line comes first, so the ledger lands on the last line: 100,
                    // then 100 - 20 = 80 for the middle line, then 80 - (-5) = 85 for the first.
                    EXPECT_DOUBLE_EQ(c.Items[0]->Balance(), 85);
                    EXPECT_DOUBLE_EQ(c.Items[1]->Balance(), 80);
                    EXPECT_DOUBLE_EQ(c.Items[2]->Balance(), 100);
                }},
        OfxCase{"OneTransactionCarriesLedger", Bank(Trn("20240101", "10"), "55.5"), kUs, 1,
                [](const TReaderCollector& c) { EXPECT_DOUBLE_EQ(c.Items[0]->Balance(), 55.5); }},
        OfxCase{"NoLedgerRunningBalanceEndsAtZero",
                Bank(Trn("20240101", "10") + Trn("20240110", "-4")), kUs, 2,
                [](const TReaderCollector& c) {
                    // With no ledger the last line is taken as 0, and the first becomes 0 - (-4) =
                    // 4.
                    EXPECT_DOUBLE_EQ(c.Items[1]->Balance(), 0);
                    EXPECT_DOUBLE_EQ(c.Items[0]->Balance(), 4);
                }},
        OfxCase{"LedgerInCommaLocaleKeptInUserNotation", Bank(Trn("20240101", "10"), "1234.56"),
                Comma(), 1,
                [](const TReaderCollector& c) {
                    // The ledger text is stored with the user's decimal comma, while the number
                    // read is unchanged.
                    EXPECT_EQ(c.Items[0]->Account()->RawBalance, "1234,56");
                    EXPECT_DOUBLE_EQ(c.Items[0]->Balance(), 1234.56);
                }},
        OfxCase{"LedgerWithThousandsSeparator", Bank(Trn("20240101", "10"), "1,234.56"), kUs, 1,
                [](const TReaderCollector& c) { EXPECT_DOUBLE_EQ(c.Items[0]->Balance(), 1234.56); }},
        OfxCase{"LedgerWithDecimalComma", Bank(Trn("20240101", "10"), "1234,56"), kUs, 1,
                [](const TReaderCollector& c) { EXPECT_DOUBLE_EQ(c.Items[0]->Balance(), 1234.56); }},
        OfxCase{"AvailableBalanceIgnored",
                "<OFX><STMTRS>" + Trn("20240101", "1") +
                    "<AVAILBAL><BALAMT>999</AVAILBAL><LEDGERBAL><BALAMT>5</LEDGERBAL></STMTRS>",
                kUs, 1, [](const TReaderCollector& c) { EXPECT_DOUBLE_EQ(c.Items[0]->Balance(), 5); }},
        OfxCase{"TwoStatementsTwoAccountsRowsRunOn",
                "<OFX><STMTRS><ACCTID>A1" + Trn("20240101", "1") + Trn("20240102", "2") +
                    "</STMTRS><STMTRS><ACCTID>A2" + Trn("20240103", "3") + "</STMTRS>",
                kUs, 3,
                [](const TReaderCollector& c) {
                    // Each ACCTID gives its own account, so the two statements make two accounts.
                    EXPECT_EQ(c.Items[0]->AccountID(), "A1");
                    EXPECT_EQ(c.Items[1]->AccountID(), "A1");
                    EXPECT_EQ(c.Items[2]->AccountID(), "A2");
                    // Row numbers run on across statements instead of restarting.
                    EXPECT_EQ(c.Items[2]->Row(), c.Items[1]->Row() + 1);
                    EXPECT_NE(c.Items[0]->Account(), c.Items[2]->Account());
                    EXPECT_EQ(Accounts().size(), 2u);
                }},
        OfxCase{"OpeningTagWithoutCloseStartsNextStatement",
                "<OFX><STMTRS><ACCTID>A1" + Trn("20240101", "1") + "<CCSTMTRS><ACCTID>C1" +
                    Trn("20240102", "2") + "</CCSTMTRS>",
                kUs, 2,
                [](const TReaderCollector& c) {
                    // A CCSTMTRS opening while STMTRS is still open ends the first statement. The
                    // second statement's account is a credit card whose raw type is "Credit Card".
                    EXPECT_EQ(c.Items[0]->AccountType(), AccountTypeBank);
                    EXPECT_EQ(c.Items[1]->AccountType(), AccountTypeCreditCard);
                    EXPECT_EQ(c.Items[1]->AccountRawType(), "Credit Card");
                }},
        OfxCase{"EmptyStatementLeavesNoAccount",
                "<OFX><STMTRS><ACCTID>A1<LEDGERBAL><BALAMT>10</LEDGERBAL></STMTRS>", kUs, 0,
                [](const TReaderCollector& c) {
                    // A ledger alone, with no transactions, registers no account and hands nothing
                    // over.
                    EXPECT_TRUE(c.Items.empty());
                    EXPECT_TRUE(Accounts().empty());
                }},
        OfxCase{"CardTargetsSplitAccounts",
                "<OFX><CCSTMTRS><CURDEF>EUR<CCACCTFROM><ACCTID>9999</CCACCTFROM>" +
                    Trn("20240101", "-1", "<CCACCTTO><ACCTID>1111</CCACCTTO>") +
                    Trn("20240102", "-2", "<CCACCTTO><ACCTID>2222</CCACCTTO>") +
                    Trn("20240103", "-3", "<CCACCTTO><ACCTID>1111</CCACCTTO>") +
                    "<LEDGERBAL><BALAMT>-3</LEDGERBAL></CCSTMTRS>",
                kUs, 3,
                [](const TReaderCollector& c) {
                    // Hand-over runs account by account; alternating cards go
                    // back to their own account.
                    EXPECT_EQ(c.Items[0]->AccountID(), "9999-1111");
                    // Each CCACCTTO target becomes its own account, its ID joined to the card's
                    // with a dash. Rows follow file order, but items arrive grouped by account:
                    // rows 1 and 3 for 1111, then row 2 for 2222.
                    EXPECT_EQ(c.Items[1]->AccountID(), "9999-1111");
                    EXPECT_EQ(c.Items[2]->AccountID(), "9999-2222");
                    EXPECT_EQ(c.Items[0]->Account(), c.Items[1]->Account());
                    // The statement's currency reaches every split account.
                    EXPECT_EQ(c.Items[2]->Currency(), "EUR");
                    EXPECT_EQ(Accounts().size(), 2u);
                    EXPECT_EQ(c.Items[0]->Row(), 1);
                    EXPECT_EQ(c.Items[1]->Row(), 3);
                    EXPECT_EQ(c.Items[2]->Row(), 2);
                }},
        OfxCase{"TransferTargetLeavesAccountIdentityAlone",
                "<OFX><STMTRS><BANKACCTFROM><BANKID>111<BRANCHID>7<ACCTID>222<ACCTTYPE>CHECKING"
                "</BANKACCTFROM>" +
                    Trn("20240101", "-9",
                        "<BANKACCTTO><BANKID>999<BRANCHID>8<ACCTID>333<ACCTTYPE>SAVINGS</BANKACCTTO>") +
                    Trn("20240102", "-1") + "</STMTRS>",
                kUs, 2,
                [](const TReaderCollector& c) {
                    // A BANKACCTTO target does not replace the statement's bank, branch, account
                    // or type, and both lines share one account.
                    for (const auto& T : c.Items) {
                        EXPECT_EQ(T->AccountID(), "222");
                        EXPECT_EQ(T->BankID(), "111");
                        EXPECT_EQ(T->BranchID(), "7");
                        EXPECT_EQ(T->AccountType(), AccountTypeBank);
                        EXPECT_EQ(T->AccountName(), "CHECKING");
                    }
                    EXPECT_EQ(c.Items[0]->Account(), c.Items[1]->Account());
                }},
        OfxCase{"CardTargetBankTagsIgnored",
                "<OFX><CCSTMTRS><CCACCTFROM><ACCTID>9</CCACCTFROM>" +
                    Trn("20240101", "-1", "<CCACCTTO><ACCTID>5<BANKID>77<ACCTTYPE>X</CCACCTTO>") +
                    "</CCSTMTRS>",
                kUs, 1,
                [](const TReaderCollector& c) {
                    // Inside CCACCTTO only ACCTID is used; the bank ID and account type given
                    // there are not read.
                    EXPECT_EQ(c.Items[0]->AccountID(), "9-5");
                    EXPECT_EQ(c.Items[0]->BankID(), "");
                    EXPECT_EQ(c.Items[0]->AccountRawType(), "Credit Card");
                }},
        OfxCase{"InvestmentAggregate",
                "<OFX><INVSTMTRS><INVACCTFROM><ACCTID>INV1</INVACCTFROM><INVTRANLIST><BUYSTOCK><INVBUY>"
                "<INVTRAN><FITID>T1<DTTRADE>20240102<DTSETTLE>20240105</INVTRAN>"
                "<SECID><UNIQUEID>123456789<UNIQUEIDTYPE>CUSIP</SECID><UNITS>10<UNITPRICE>5.25"
                "<COMMISSION>1.50<FEES>0.25<MARKUP>0.1<TOTAL>-54.00</INVBUY><BUYTYPE>BUY</BUYSTOCK>"
                "</INVTRANLIST></INVSTMTRS>",
                kUs, 1,
                [](const TReaderCollector& c) {
                    const TParsedTransaction& T = *c.Items[0];
                    // The settle date becomes the transaction date, and the trade date is kept
                    // apart.
                    EXPECT_DOUBLE_EQ(T.Date(), Day(2024, 1, 5));
                    EXPECT_DOUBLE_EQ(T.SettleDate(), Day(2024, 1, 5));
                    EXPECT_DOUBLE_EQ(T.TradeDate(), Day(2024, 1, 2));
                    // The action is the aggregate's own tag name. TOTAL -54.00 becomes AmountOut
                    // 54.
                    EXPECT_EQ(T.InvestmentAction(), "BUYSTOCK");
                    EXPECT_EQ(T.SecurityID(), "123456789");
                    EXPECT_EQ(T.SecurityType(), "CUSIP");
                    EXPECT_DOUBLE_EQ(T.Quantity(), 10);
                    EXPECT_DOUBLE_EQ(T.Price(), 5.25);
                    EXPECT_DOUBLE_EQ(T.Commission(), 1.5);
                    EXPECT_DOUBLE_EQ(T.Fees(), 0.25);
                    EXPECT_DOUBLE_EQ(T.Markup(), 0.1);
                    EXPECT_DOUBLE_EQ(T.AmountOut(), 54);
                    EXPECT_EQ(T.AccountType(), AccountTypeInvestment);
                }},
        OfxCase{"ZeroAndNegativeAmounts",
                Bank(Trn("20240101", "0") + Trn("20240102", "-12.50") + Trn("20240103", "+3")), kUs, 3,
                [](const TReaderCollector& c) {
                    EXPECT_DOUBLE_EQ(c.Items[0]->AmountOut(), 0);
                    // A zero amount goes to AmountOut as positive zero, not as -0. A leading plus
                    // sign is accepted.
                    EXPECT_FALSE(std::signbit(c.Items[0]->AmountOut()));
                    EXPECT_DOUBLE_EQ(c.Items[0]->AmountIn(), 0);
                    EXPECT_DOUBLE_EQ(c.Items[1]->AmountOut(), 12.5);
                    EXPECT_DOUBLE_EQ(c.Items[2]->AmountIn(), 3);
                }},
        OfxCase{"InitiatedDateFallsBackToOwnDate",
                Bank(Trn("20240105", "1", "<DTUSER>20240104") + Trn("20240106", "1")), kUs, 2,
                [](const TReaderCollector& c) {
                    // DTUSER gives the initiated date. Without it, the posted date fills both the
                    // initiated and the settle date.
                    EXPECT_DOUBLE_EQ(c.Items[0]->InitiatedDate(), Day(2024, 1, 4));
                    EXPECT_DOUBLE_EQ(c.Items[1]->InitiatedDate(), Day(2024, 1, 6));
                    EXPECT_DOUBLE_EQ(c.Items[1]->SettleDate(), Day(2024, 1, 6));
                }},
        OfxCase{"UnclosedTransactionsEachCommitted",
                "<OFX><STMTRS><STMTTRN><TRNAMT>1<STMTTRN><TRNAMT>2<STMTTRN><TRNAMT>3</STMTRS></OFX>", kUs, 3,
                [](const TReaderCollector& c) {
                    // Each new STMTTRN commits the one still open, and the statement's closing tag
                    // commits the last.
                    EXPECT_DOUBLE_EQ(c.Items[0]->AmountIn(), 1);
                    EXPECT_DOUBLE_EQ(c.Items[1]->AmountIn(), 2);
                    EXPECT_DOUBLE_EQ(c.Items[2]->AmountIn(), 3);
                }},
        OfxCase{"InvestmentOpenerInsideOpenTransaction",
                "<OFX><INVSTMTRS><BUYSTOCK><TOTAL>-1<SELLSTOCK><TOTAL>2</SELLSTOCK></INVSTMTRS>", kUs, 2,
                [](const TReaderCollector& c) {
                    // An investment opening tag inside an open investment transaction likewise
                    // starts a new one.
                    EXPECT_EQ(c.Items[0]->InvestmentAction(), "BUYSTOCK");
                    EXPECT_EQ(c.Items[1]->InvestmentAction(), "SELLSTOCK");
                }},
        OfxCase{"SignOnInstitutionNotUsedInsideStatementUsed",
                "<OFX><SONRS><FI><ORG>Outer<FID>1</FI><INTU.BID>5</SONRS><STMTRS>" +
                    Trn("20240101", "1") + "</STMTRS><STMTRS><ORG>Inner &amp; Co<FID>2<INTU.BID>6" +
                    Trn("20240101", "1") + "</STMTRS>",
                kUs, 2,
                [](const TReaderCollector& c) {
                    // ORG, FID and INTU.BID inside the sign-on response are not used, while the
                    // same tags inside a statement are, with their entities decoded.
                    EXPECT_EQ(c.Items[0]->FinancialOrganization(), "");
                    EXPECT_EQ(c.Items[0]->FinancialOrganizationID(), "");
                    EXPECT_EQ(c.Items[0]->IntuBID(), "");
                    EXPECT_EQ(c.Items[1]->FinancialOrganization(), "Inner & Co");
                    EXPECT_EQ(c.Items[1]->FinancialOrganizationID(), "2");
                    EXPECT_EQ(c.Items[1]->IntuBID(), "6");
                }},
        OfxCase{"SecurityListAfterStatementsCompletesTransactions",
                "<OFX><INVSTMTRS><BUYMF><SECID><UNIQUEID>99<UNIQUEIDTYPE>cusip</SECID><TOTAL>-5</BUYMF>"
                "</INVSTMTRS><SECLIST><MFINFO><SECINFO><SECID><UNIQUEID>99<UNIQUEIDTYPE>CUSIP</SECID>"
                "<SECNAME>Lake &amp; Hill Fund<TICKER>LHF</SECINFO></MFINFO></SECLIST></OFX>",
                kUs, 1,
                [](const TReaderCollector& c) {
                    // The security list, read after the statements, fills in name and ticker for
                    // the transaction with the same unique ID, though the two ID types differ in
                    // letter case.
                    EXPECT_EQ(c.Items[0]->SecurityName(), "Lake & Hill Fund");
                    EXPECT_EQ(c.Items[0]->Ticker(), "LHF");
                }},
        OfxCase{"StrayClosingTagBeforeAnyStatement",
                "<OFX></STMTRS><ACCTID>X1<CURDEF>CAD<LEDGERBAL><BALAMT>8</LEDGERBAL>" +
                    Trn("20240101", "3") + "</OFX>",
                kUs, 1,
                [](const TReaderCollector& c) {
                    // Fields after a stray closing tag still build an account, of type none, with
                    // its currency and ledger.
                    EXPECT_EQ(c.Items[0]->AccountID(), "X1");
                    EXPECT_EQ(c.Items[0]->Currency(), "CAD");
                    EXPECT_DOUBLE_EQ(c.Items[0]->Balance(), 8);
                    EXPECT_EQ(c.Items[0]->AccountType(), AccountTypeNone);
                }},
        OfxCase{"StrayClosingTagWithoutTransactionsLeavesNoAccount",
                "<OFX></CCSTMTRS><ACCTID>X1<BANKID>2<LEDGERBAL><BALAMT>8</LEDGERBAL></OFX>", kUs, 0,
                [](const TReaderCollector&) { EXPECT_TRUE(Accounts().empty()); }},
        // An interrupted download: the open transaction has its amount and is
        // kept; the value the end ran into may be cut and is not used.
        OfxCase{"TextEndingInsideTransactionKeepsIt",
                "<OFX><STMTRS>" + Trn("20240101", "1") + "<STMTTRN><TRNAMT>2<NAME>cut", kUs, 2,
                [](const TReaderCollector& c) {
                    // The open transaction that has an amount is kept, but the NAME value the end
                    // cut off is dropped.
                    EXPECT_DOUBLE_EQ(c.Items[0]->AmountIn(), 1);
                    EXPECT_DOUBLE_EQ(c.Items[1]->AmountIn(), 2);
                    EXPECT_EQ(c.Items[1]->Payee(), "");
                }},
        OfxCase{"TextEndingInsideTransactionWithoutAmountLosesIt",
                "<OFX><STMTRS>" + Trn("20240101", "1") + "<STMTTRN><NAME>cut", kUs, 1,
                [](const TReaderCollector& c) { EXPECT_DOUBLE_EQ(c.Items[0]->AmountIn(), 1); }},
        OfxCase{"OfcStartTag",
                "<OFC><ACCTSTMT><STMTRS>" + Trn("19990105", "5") + "</STMTRS></ACCTSTMT></OFC>", kUs, 1,
                [](const TReaderCollector& c) { EXPECT_DOUBLE_EQ(c.Items[0]->Date(), Day(1999, 1, 5)); }},
        OfxCase{"NoStartTagNothingRead", "<STMTRS>" + Trn("20240101", "1") + "</STMTRS>", kUs, 0,
                [](const TReaderCollector& c) {
                    // Without an OFX or OFC start tag nothing is read and no account appears.
                    EXPECT_TRUE(c.Items.empty());
                    EXPECT_TRUE(Accounts().empty());
                }},
        OfxCase{"GenericPayeeTakesMemo",
                Bank(Trn("20240101", "-3", "<NAME>POS PURCHASE<MEMO>ACME STORE")), kUs, 1,
                [](const TReaderCollector& c) { EXPECT_EQ(c.Items[0]->Payee(), "ACME STORE"); }}),
    [](const testing::TestParamInfo<OfxCase>& info) { return std::string(info.param.name); });

// --- Dates ------------------------------------------------------------------

struct DateCase {
    const char* text;
    TDate expected;
};

TEST(OFXReader, OFXStrToDate)
{
    // Dates are read in fixed-width fields, so "2024 105" gives month " 1" and day 05. A time may
    // follow as HHMMSS or HHMM, and a fraction gives milliseconds from its first three digits,
    // truncated, unless it holds non-digits. A bracketed zone is skipped with no shift. An invalid
    // field, text that is too short or another layout gives 0.
    const DateCase cases[] = {
        {"20240105", Day(2024, 1, 5)},
        {"20240105133015", Day(2024, 1, 5) + rtl::EncodeTime(13, 30, 15, 0)},
        {"20240105133015.250[-5:EST]", Day(2024, 1, 5) + rtl::EncodeTime(13, 30, 15, 250)},
        {"20240105133015[+1]", Day(2024, 1, 5) + rtl::EncodeTime(13, 30, 15, 0)},
        {"202401051330", Day(2024, 1, 5) + rtl::EncodeTime(13, 30, 0, 0)},
        {"2024-01-05", 0},
        {"20240230", 0},
        {"20241305", 0},
        {"20240105250000", 0},
        {"", 0},
        {"abc", 0},
        {"2024", 0},
        {"[0:GMT]", 0},
        {"20240105.", Day(2024, 1, 5)},
        {"20240105.x", Day(2024, 1, 5)},
        {"18991229", Day(1899, 12, 29)},
        {"20240105133015.5", Day(2024, 1, 5) + rtl::EncodeTime(13, 30, 15, 500)},
        {"20240105133015.999999[0]", Day(2024, 1, 5) + rtl::EncodeTime(13, 30, 15, 999)},
        {"20240105133015.1e2", Day(2024, 1, 5) + rtl::EncodeTime(13, 30, 15, 0)},
        {"2024 105", Day(2024, 1, 5)},
        {"+2024010", 0},
    };
    for (const DateCase& c : cases)
        EXPECT_DOUBLE_EQ(TOFXParser::OFXStrToDate(c.text), c.expected) << c.text;
}

// --- Stops, failures and the load protocol ----------------------------------

TEST(OFXReader, StopDuringScanningStillHandsOverFirstThenStops)
{
    TStatementImportScope scope;
    // The collector answers stop from its StopAtProgressCall-th progress call on.
    TReaderCollector c;
    // Ten tags before the list, five per transaction: the 22nd pass comes
    // after the second transaction closed.
    c.StopAtProgressCall = 22;
    const std::string text = Bank(Trn("20240101", "1") + Trn("20240102", "2") + Trn("20240103", "3") +
                                  Trn("20240104", "4") + Trn("20240105", "5"));
    // The count is of transactions read before the stop, two, not of those handed over.
    EXPECT_EQ(ReadOfx(text, c), 2);
    // The hand-over asks again after its first transaction and stops there.
    EXPECT_EQ(c.Items.size(), 1u);
    EXPECT_TRUE(c.ProtocolKept());
}

TEST(OFXReader, StopDuringHandOverStopsAtOnce)
{
    TStatementImportScope scope;
    const std::string text = Bank(Trn("20240101", "1") + Trn("20240102", "2") + Trn("20240103", "3"));
    TReaderCollector probe;
    ReadOfx(text, probe);
    // The probe counts every progress call. Taking away one call per handed-over transaction,
    // three, leaves the calls made while scanning.
    const std::size_t scanCalls = probe.ProgressCalls - 3;

    TReaderCollector c;
    c.StopAtProgressCall = scanCalls + 2; // the answer after the second hand-over
    // All three transactions were read before the stop, so the count is 3 while only two reach the
    // receiver.
    EXPECT_EQ(ReadOfx(text, c), 3);
    EXPECT_EQ(c.Items.size(), 2u);
    EXPECT_TRUE(c.ProtocolKept());
}

TEST(OFXReader, ExceptionFromReceiverPassesAfterEndCall)
{
    TStatementImportScope scope;
    TReaderCollector c;
    // The receiver raises after one item has been kept.
    c.ThrowAtItem = 1;
    const std::string text = Bank(Trn("20240101", "1") + Trn("20240102", "2"));
    EXPECT_THROW(ReadOfx(text, c), std::runtime_error);
    // The end call is still made before the exception leaves the parser.
    EXPECT_TRUE(c.ProtocolKept());
    EXPECT_EQ(c.Items.size(), 1u);
}

TEST(OFXReader, MissingFileRaisesNamingIt)
{
    TStatementImportScope scope;
    TReaderCollector c;
    try {
        TOFXParser::ParseFile("/nonexistent/folder/x.ofx", c.Load(), c.Item(), kUs);
        ADD_FAILURE() << "no exception";
    } catch (const rtl::EFileError& e) {
        // The error message names the file it could not open.
        EXPECT_NE(std::string(e.what()).find("x.ofx"), std::string::npos);
    }
    // The open fails before the start call, so the collector records no load calls.
    EXPECT_TRUE(c.Loads.empty());
}

TEST(OFXReader, Windows1252FileDecodedByItsHeader)
{
    TStatementImportScope scope;
    TReaderCollector c;
    // The file names Windows-1252 in its header, and its payees come out converted to the UTF-8
    // text checked below.
    const int n = TOFXParser::ParseFile(TestDataPath("ofx-sgml-cp1252-accents.ofx"), c.Load(),
                                        c.Item(), kUs);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(c.Items[0]->Payee(), "Caf\xC3\xA9 Ol\xC3\xA9");
    EXPECT_EQ(c.Items[1]->Payee(), "M\xC3\xBCller \xE2\x82\xAC");
}

} // namespace
