/*
 * Converts statement files to one CSV text without any window. Each file is read and decoded, its
 * lines are parsed into transactions collected in one owned list, and every row is turned into
 * texts and joined with the locale's list separator. InitStatementImport must run before any
 * parsing, and ShutdownStatementImport only after the rows are released. A file that cannot be
 * read or parsed is reported on the error stream and skipped. Only a failed write changes the exit
 * status.
 */
#include "app/QuietCsv.h"

#include <memory>
#include <utility>

#include "platform/rtl/Errors.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFile.h"
#include "statement/DateHelper.h"
#include "statement/OFXScanner.h"
#include "statement/ParsedTransaction.h"
#include "statement/ParsedTransactionColumnNames.h"
#include "statement/ParserHelper.h"
#include "statement/StatementModel.h"

namespace {

const char* const kCurrencyFormat = ",0.00;-,0.00";
const char* const kSharesFormat = ",0.0000;-,0.0000";

// The 27 captions follow the order in which RowTexts fills its cells. The two lists must change
// together, or values land under the wrong heading.
std::vector<std::string> Captions()
{
    const TTransactionColumnCaptions& c = ColumnCaptions().Transaction;
    return {c.RowNo,           c.Date,        c.Payee,         c.Amount,      c.In,
            c.Out,             c.Balance,     c.Currency,      c.Memo,        c.CheckNo,
            c.UniqueTransID,   c.DebitCredit, c.InvestmentAction, c.SecurityID, c.SecurityName,
            c.Ticker,          c.Price,       c.QuantityOfShares, c.Commission, c.TradeDate,
            c.SellType,        c.BuyType,     c.Initiated,     c.SettleDate,  c.AccountNo,
            c.AccountType,     c.FileName};
}

// The row texts of one transaction, in the caption order, with the list's
// empty-cell rules.
std::vector<std::string> RowTexts(const TParsedTransaction& T, const rtl::FormatSettings& fs)
{
    // Money keeps a zero as a formatted value; the row below decides cell by cell where a zero
    // becomes an empty cell. Shares and dates turn zero into an empty cell themselves.
    auto money = [&](double v) { return rtl::FormatFloat(kCurrencyFormat, v, fs); };
    auto shares = [&](double v) { return v == 0 ? std::string() : rtl::FormatFloat(kSharesFormat, v, fs); };
    auto date = [&](TDate d) { return d == 0 ? std::string() : rtl::FormatDateTime(fs.ShortDatePattern, d, fs); };
    // A split part shows no Amount of its own, and a zero Balance on a part is left empty. A whole
    // transaction with a zero balance still gets its Balance formatted.
    const bool part = T.SplitPart();
    // The option sell and buy types are filled only when a trade date is set, so they follow the
    // Trade Date cell.
    return {std::to_string(T.Row()),
            date(T.Date()),
            T.Payee(),
            (T.Amount() == 0 || part) ? std::string() : money(T.Amount()),
            T.AmountIn() == 0 ? std::string() : money(T.AmountIn()),
            T.AmountOut() == 0 ? std::string() : money(T.AmountOut()),
            (T.Balance() == 0 && part) ? std::string() : money(T.Balance()),
            T.Currency(),
            T.Memo(),
            T.CheckNum(),
            T.Reference(),
            T.TransType(),
            T.InvestmentAction(),
            T.SecurityID(),
            T.SecurityName(),
            T.Ticker(),
            shares(T.Price()),
            shares(T.Quantity()),
            shares(T.Commission()),
            date(T.TradeDate()),
            T.TradeDate() == 0 ? std::string() : T.OptionSellType(),
            T.TradeDate() == 0 ? std::string() : T.OptionBuyType(),
            date(T.InitiatedDate()),
            date(T.SettleDate()),
            T.AccountID(),
            T.AccountRawType(),
            T.FileName()};
}

// With prepare false the fields go out as they are; the caption row uses this, so captions are
// never quoted.
std::string JoinLine(const std::vector<std::string>& fields, const std::string& sep, bool prepare)
{
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += sep;
        line += prepare ? PrepareCSVValue(fields[i], sep) : fields[i];
    }
    // Every line, the last included, ends with CR LF.
    line += "\r\n";
    return line;
}

} // namespace

// Needs at least one input before the output. A last parameter of just ".csv" (four characters) is
// not taken as an output name, while "a.csv" is.
bool IsCommandLineQuiet(const std::vector<std::string>& params)
{
    return params.size() >= 2 && params.back().size() > 4 && rtl::EndsText(".csv", params.back());
}

// Any double quote forces quoting, and inner quotes are doubled, so a"b becomes "a""b". An empty
// separator skips the separator test.
std::string PrepareCSVValue(std::string_view s, std::string_view separator)
{
    bool quote = s.find_first_of("\r\n\"") != std::string_view::npos ||
                 (!separator.empty() && s.find(separator) != std::string_view::npos);
    // Long all-digit fields are quoted too: 123456789012 (12 digits) is quoted, 12345678901 (11
    // digits) is not. An empty field is never quoted.
    if (!quote && s.size() > 11)
        quote = s.find_first_not_of("0123456789") == std::string_view::npos;
    std::string out;
    out.reserve(s.size() + 2);
    if (quote) out += '"';
    for (char c : s) {
        out += c;
        if (c == '"') out += '"';
    }
    if (quote) out += '"';
    return out;
}

int RunQuietCsv(const std::vector<std::string>& inputs, const std::string& output,
                const rtl::FormatSettings& fs, std::ostream& err)
{
    InitStatementImport(fs);
    std::vector<std::unique_ptr<TParsedTransaction>> rows;
    // The same date order, index 0 of TDateHelper's list, is passed for every file.
    const std::string dateOrder = TDateHelper::GetDateFormatByIndex(0);
    for (const std::string& file : inputs) {
        std::vector<std::string> lines;
        try {
            const std::string bytes = rtl::ReadFileBytes(file);
            // OFX-family files go through DecodeOFXText, all others through rtl::DecodeText,
            // before being split into lines.
            lines = rtl::SplitLines(StatementFamilyOf(file) == TStatementFamily::OFX
                                        ? DecodeOFXText(bytes)
                                        : rtl::DecodeText(bytes));
        } catch (const std::exception& e) {
            // The file adds no rows; the loop goes on with the next input.
            err << "Cannot open the file: " << e.what() << "\n";
            continue;
        }
        // Split parts follow their parent, as the list shows them.
        auto item = [&](std::unique_ptr<TParsedTransaction> T) {
            // The parts are fetched while T is still owned here, before it moves into rows. Row
            // numbers are 1-based list positions: a parent placed at row 5 with two parts gives
            // rows 5, 6 and 7.
            const std::vector<TParsedTransaction*> parts =
                T->SplitParent() ? T->Split() : std::vector<TParsedTransaction*>();
            T->SetRow(static_cast<int>(rows.size()) + 1);
            rows.push_back(std::move(T));
            TParsedTransaction* parent = rows.back().get();
            for (TParsedTransaction* part : parts) {
                // A part takes its parent's date and payee, so its Date and Payee cells are filled
                // like the parent's.
                part->SetDate(parent->Date());
                part->SetPayee(parent->Payee());
                part->SetRow(static_cast<int>(rows.size()) + 1);
                // The part's account held it until now; the list holds it from here.
                rows.emplace_back(part);
            }
        };
        int n = 0;
        try {
            // An exception leaves n at 0, so such a file gets both its error line and the "no
            // transactions found" line.
            n = ParseStatementStrings(lines, file, dateOrder, {}, item, {}, {}, {}, "", fs);
        } catch (const std::exception& e) {
            err << file << ": " << e.what() << "\n";
        }
        if (n == 0) err << file << ": no transactions found\n";
    }

    // An empty list separator falls back to a comma.
    const std::string sep = fs.ListSeparator.empty() ? std::string(",") : fs.ListSeparator;
    std::string csv = JoinLine(Captions(), sep, false);
    for (const auto& T : rows) csv += JoinLine(RowTexts(*T, fs), sep, true);
    // The status stays 0 even when some inputs gave nothing; only a failed write gives 1.
    int status = 0;
    try {
        rtl::WriteFileAtomic(output, csv);
    } catch (const std::exception& e) {
        err << "Cannot save to this file: " << e.what() << "\n";
        status = 1;
    }
    rows.clear(); // before the accounts that hold them go
    ShutdownStatementImport();
    return status;
}
