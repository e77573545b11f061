#pragma once
// The outline (bookmarks) of a prepared report: a tree of items, read level
// by level through a cursor as the export filters expect.

#include <memory>
#include <string>
#include <vector>

namespace engine {

class TReportOutline {
public:
    struct TItem {
        std::string Text;
        int Page = 0;     // page index from 0
        double Top = 0;   // report pixels from the top of that page
        std::vector<std::unique_ptr<TItem>> Children;
    };

    // Building: adds an item below the current level and returns it (the
    // item lives as long as the outline).
    TItem& Add(const std::string& text, int page, double top);
    void Clear();

    // Reading at the cursor's level.
    int Count() const;
    void GetItem(int index, std::string& text, int& page, double& top) const;
    void LevelDown(int index); // into the children of item `index`
    void LevelUp();            // to the parent level; stays at the root
    void LevelRoot();

private:
    std::vector<std::unique_ptr<TItem>> FRoot;
    std::vector<TItem*> FPath; // items above the cursor's level
    std::vector<std::unique_ptr<TItem>>& Level();
    const std::vector<std::unique_ptr<TItem>>& Level() const;
};

} // namespace engine
