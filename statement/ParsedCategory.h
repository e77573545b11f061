#pragma once
// One entry of a QIF category list. Its setters only store; a category has
// no touched flag. Owned by the receiver of the hand-over.

#include <string>
#include <utility>

class TParsedCategory {
public:
    const std::string& Name() const { return FName; }
    void SetName(std::string value) { FName = std::move(value); }
    const std::string& Description() const { return FDescription; }
    void SetDescription(std::string value) { FDescription = std::move(value); }
    // "I" for an income category, "E" for an expense category.
    const std::string& CategoryType() const { return FCategoryType; }
    void SetCategoryType(std::string value) { FCategoryType = std::move(value); }
    bool Tax() const { return FTax; }
    void SetTax(bool value) { FTax = value; }
    double Budget() const { return FBudget; }
    void SetBudget(double value) { FBudget = value; }
    const std::string& TaxSchedule() const { return FTaxSchedule; }
    void SetTaxSchedule(std::string value) { FTaxSchedule = std::move(value); }
    // Record number from the reader (from 1); the list presenter overwrites it.
    int Row() const { return FRow; }
    void SetRow(int value) { FRow = value; }

private:
    std::string FName;
    std::string FDescription;
    std::string FCategoryType = "E";
    bool FTax = false;
    double FBudget = 0;
    std::string FTaxSchedule;
    int FRow = 0;
};
