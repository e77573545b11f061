/*
 * Checks the security registry that lives in the import scope: securities registered by OFX
 * identifier and type or by QIF name, and the transaction and account calls that fill a
 * transaction's security fields from it. Each test gets a fresh scope from the fixture, and the
 * registry is null until the first registration. The tests pin down the keys, the numbering of QIF
 * securities within a scope, which fields a repeated registration replaces, and that filling
 * fields from the registry leaves a transaction untouched.
 */
#include <gtest/gtest.h>

#include "statement/ParsedAccount.h"
#include "statement/ParsedTransaction.h"
#include "statement/SecurityRegistry.h"
#include "statement/StatementModel.h"

namespace {

class SecurityRegistryTest : public ::testing::Test {
protected:
    TStatementImportScope FScope;
};

// The lowercase type "cusip" finds the entry registered as "CUSIP". SetNotTouched beforehand shows
// that filling the fields does not mark the transaction touched.
TEST_F(SecurityRegistryTest, OfxSecurityCompletesATransactionById)
{
    RegisterSecurityById("123", "CUSIP", "ACME CORP", "ACM");
    TParsedTransaction t;
    t.SetSecurityType("cusip");
    t.SetSecurityID("123");
    t.SetNotTouched();
    t.PopulateSecurityById();
    EXPECT_EQ(t.SecurityName(), "ACME CORP");
    EXPECT_EQ(t.Ticker(), "ACM");
    EXPECT_FALSE(t.isTouched());
}

// An empty type is stored as INTERNAL under the key "INTERNAL:77", and a transaction with no type
// set finds the entry by its identifier alone.
TEST_F(SecurityRegistryTest, EmptyIdTypeIsInternalForRegistrationAndLookup)
{
    RegisterSecurityById("77", "", "FUND", "FND");
    const TSecurityRegistry* registry = SecurityRegistry();
    ASSERT_NE(registry, nullptr);
    ASSERT_EQ(registry->Count(), 1u);
    EXPECT_EQ(registry->Key(0), "INTERNAL:77");
    EXPECT_EQ(registry->Security(0).TypeID, "INTERNAL");
    TParsedTransaction t;
    t.SetSecurityID("77");
    t.PopulateSecurityById();
    EXPECT_EQ(t.SecurityName(), "FUND");
}

// Types differing only in case name one entry; the second call replaces the name and the ticker,
// even with empty text.
TEST_F(SecurityRegistryTest, SameOfxIdentifierTwiceKeepsOneEntry)
{
    RegisterSecurityById("123", "CUSIP", "FIRST", "F");
    RegisterSecurityById("123", "cusip", "SECOND", "");
    const TSecurityRegistry* registry = SecurityRegistry();
    ASSERT_EQ(registry->Count(), 1u);
    EXPECT_EQ(registry->Security(0).Name, "SECOND");
    EXPECT_EQ(registry->Security(0).Ticker, ""); // overwritten, also with an empty text
    EXPECT_EQ(registry->Security(0).TypeID, "CUSIP");
}

// QIF names are keyed trimmed and upper-cased, so " acme corp " joins "Acme Corp". The name and
// type are replaced, an empty ticker keeps "ACM", and distinct names get IDs 1 and 2 in order.
TEST_F(SecurityRegistryTest, QifSecuritiesAreNumberedAndKeepTheirTicker)
{
    RegisterQIFSecurity("Acme Corp", "ACM", "Stock");
    RegisterQIFSecurity(" acme corp ", "", "");
    RegisterQIFSecurity("Beta Fund", "BF", "Mutual Fund");
    const TSecurityRegistry* registry = SecurityRegistry();
    ASSERT_EQ(registry->Count(), 2u);
    EXPECT_EQ(registry->Key(0), "ACME CORP");
    EXPECT_EQ(registry->Security(0).ID, "1");
    EXPECT_EQ(registry->Security(0).Name, " acme corp ");
    EXPECT_EQ(registry->Security(0).Ticker, "ACM");
    EXPECT_EQ(registry->Security(0).TypeID, ""); // cleared by the empty type
    EXPECT_EQ(registry->Security(1).ID, "2");

    // A later file's securities continue the numbering.
    RegisterQIFSecurity("Gamma", "G", "Stock");
    // Numbering continues within the same scope, giving 3.
    EXPECT_EQ(SecurityRegistry()->Security(2).ID, "3");
}

TEST_F(SecurityRegistryTest, PopulateByName)
{
    TParsedTransaction t;
    t.SetSecurityName("Acme Corp");
    t.SetTicker("OLD");
    t.PopulateSecurityByName(); // no registry yet: nothing
    EXPECT_EQ(t.SecurityID(), "");
    EXPECT_EQ(SecurityRegistry(), nullptr);

    // Name matching ignores case: "ACME CORP" fills "Acme Corp" with the ID, the type and the
    // ticker, replacing OLD.
    RegisterQIFSecurity("ACME CORP", "ACM", "Stock");
    t.SetNotTouched();
    t.PopulateSecurityByName();
    EXPECT_EQ(t.SecurityID(), "1");
    EXPECT_EQ(t.SecurityType(), "Stock");
    EXPECT_EQ(t.Ticker(), "ACM");
    EXPECT_FALSE(t.isTouched());

    // Without a name, the ID and type are cleared but the ticker stays.
    TParsedTransaction unnamed;
    unnamed.SetSecurityID("9");
    unnamed.SetSecurityType("X");
    unnamed.SetTicker("KEEP");
    unnamed.PopulateSecurityByName();
    EXPECT_EQ(unnamed.SecurityID(), "");
    EXPECT_EQ(unnamed.SecurityType(), "");
    EXPECT_EQ(unnamed.Ticker(), "KEEP");
}

TEST_F(SecurityRegistryTest, PopulateByIdBeforeAnyRegistrationDoesNothing)
{
    TParsedTransaction t;
    t.SetSecurityID("1");
    t.PopulateSecurityById();
    EXPECT_EQ(t.SecurityName(), "");
    EXPECT_EQ(SecurityRegistry(), nullptr);
}

// A new name is registered with type INTERNAL and ID 1. A later name differing only in case gets
// that ID and ticker, and an unnamed transaction registers nothing.
TEST_F(SecurityRegistryTest, RegisterByNameAddsOrTakesTheTicker)
{
    TParsedTransaction t;
    t.SetSecurityName("Delta");
    t.SetTicker("DL");
    t.RegisterSecurityByName();
    EXPECT_EQ(t.SecurityID(), "1");
    EXPECT_EQ(t.SecurityType(), "INTERNAL");

    TParsedTransaction u;
    u.SetSecurityName("delta");
    u.RegisterSecurityByName();
    EXPECT_EQ(u.Ticker(), "DL");
    EXPECT_EQ(u.SecurityID(), "1");

    TParsedTransaction unnamed;
    unnamed.RegisterSecurityByName();
    EXPECT_FALSE(unnamed.isTouched());
    EXPECT_EQ(SecurityRegistry()->Count(), 1u);
}

// The account fills each of its transactions by identifier; an unknown identifier leaves the name
// empty.
TEST_F(SecurityRegistryTest, AccountPopulatesItsTransactions)
{
    RegisterSecurityById("A1", "TICKER", "Alpha", "ALP");
    auto* account = new TParsedAccount("inv.ofx");
    auto* t = new TParsedTransaction(account);
    t->SetSecurityID("A1");
    t->SetSecurityType("TICKER");
    auto* u = new TParsedTransaction(account);
    u->SetSecurityID("missing");
    account->PopulateSecurities();
    EXPECT_EQ(t->SecurityName(), "Alpha");
    EXPECT_EQ(u->SecurityName(), "");
}

} // namespace
