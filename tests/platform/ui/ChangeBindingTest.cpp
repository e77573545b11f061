/*
 * Checks that TChangeBinding runs its own handler before the change handler the source already
 * had. Binding the same source again replaces the binding's handler instead of nesting it.
 * Unbinding, or destroying the binding, leaves only the earlier handler.
 */
#include "platform/ui/ChangeBinding.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/CheckListView.h"

namespace {

TEST(ChangeBinding, ChainsToTheEarlierListenerAndGivesItsPlaceBack)
{
    ui::TCheckListView list;
    std::string calls;
    list.SetChangeHandler([&] { calls += "E"; });
    {
        ui::TChangeBinding<ui::TCheckListView> binding;
        binding.Bind(&list, [&] { calls += "B"; });
        EXPECT_EQ(binding.Source(), &list);
        list.Changed();
        EXPECT_EQ(calls, "BE");
        // Binding again (to the same source) does not chain to itself.
        binding.Bind(&list, [&] { calls += "b"; });
        list.Changed();
        EXPECT_EQ(calls, "BEbE");
        binding.Bind(nullptr, nullptr);
        EXPECT_EQ(binding.Source(), nullptr);
        list.Changed();
        EXPECT_EQ(calls, "BEbEE");
        binding.Bind(&list, [&] { calls += "B"; });
    }
    list.Changed();
    EXPECT_EQ(calls, "BEbEEE");
}

} // namespace
