#pragma once
// The set-up the presenter and CSV tests share: a statement import with
// pinned settings, fake readers, three in-memory lists bound to a presenter
// of their own, recorded message boxes and a temporary folder for files.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/ParsedFilePresenter.h"
#include "platform/ui/CheckListView.h"
#include "platform/ui/MessageSink.h"
#include "services/Utils.h"
#include "statement/StatementModel.h"
#include "tests/app/FakeStatementReader.h"
#include "tests/support/TestEnvironment.h"

namespace apptest {

class TRecordingMessageBoxes : public services::IMessageBoxHandler {
public:
    int Show(const std::string& text, const std::string&, unsigned) override
    {
        Texts.push_back(text);
        return services::ID_OK;
    }
    std::vector<std::string> Texts;
};

// Writes a statement file of fake records, one a line, and returns its path.
inline std::string WriteStatementFile(const testsupport::TTempFolder& dir, const std::string& name,
                                      const std::vector<std::string>& records)
{
    std::string text;
    for (const std::string& r : records)
        text += r + "\n";
    const std::string path = dir / name;
    testsupport::WriteFile(path, text);
    return path;
}

class PresenterFixture : public ::testing::Test {
protected:
    PresenterFixture() : Presenter(rtl::FormatSettings::UsEnglish())
    {
        services::SetMessageBoxHandler(&Boxes);
        Presenter.Init(&Transactions, &Categories, &Memorized, &Source, &Status);
        Presenter.PopulateColumnHeader();
    }
    ~PresenterFixture() override
    {
        Presenter.ClearListView(nullptr, 0);
        services::SetMessageBoxHandler(nullptr);
    }

    std::string File(const std::string& name, const std::vector<std::string>& records)
    {
        return WriteStatementFile(Dir, name, records);
    }
    int Load(const std::string& path) { return Presenter.ShowFile(path, "", 0); }

    std::vector<std::string> Column(const ui::TCheckListView& lv, std::size_t column) const
    {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < lv.ItemCount(); ++i)
            out.emplace_back(lv.Item(i).CellText(column));
        return out;
    }

    TStatementImportScope Import;
    TFakeReadersGuard Readers;
    TRecordingMessageBoxes Boxes;
    testsupport::TTempFolder Dir;
    ui::TCheckListView Transactions, Categories, Memorized;
    ui::TStatusBar Status;
    std::vector<std::string> Source;
    TParsedFilePresenter Presenter;
};

// Column indexes of the transaction rows.
enum : std::size_t {
    ColRow = 0, ColDate, ColPayee, ColAmount, ColIn, ColOut, ColBalance, ColCurrency, ColMemo, ColCheck,
    ColReference, ColDebitCredit, ColAction, ColSecurityID, ColSecurityName, ColTicker, ColPrice, ColQuantity,
    ColCommission, ColTradeDate, ColSellType, ColBuyType, ColInitiated, ColSettleDate, ColAccount,
    ColAccountType, ColFileName, TransactionColumnCount
};

} // namespace apptest
