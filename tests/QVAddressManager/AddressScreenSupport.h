// Screens of the address book in a key window under the app's navigation
// controller, and what a member does with them: fill the editor's rows,
// choose a region in the sheet, read toasts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "AddressTestSupport.h"
#include "Foundation/NSString.h"
#include "JQAddressPicker/JQAddressPickerView.h"
#include "JQAddressPicker/JQAdressPickerItemCell.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Base/JQHomePageNavigationController.h"
#include "QVAddressManager/Database/QVAddressDB.h"
#include "QVAddressManager/Editor/QVAddressEditorViewController.h"
#include "QVAddressManager/QVAddressRouting.h"
#include "UIKit/UIKit.h"

namespace addresstest {

// Puts a navigation controller with a plain root screen in a key window and registers it with the
// router, so tests open the editor by its route and use it as a member would. Values from the
// editor's updated handler collect in a list the test can read. Row numbers are fixed: 2 is the
// region and 3 the multi-line address. The helpers let the driver settle after pushes and taps, so
// a test can check the screen as soon as they return.
class AddressScreenTest : public AddressTest {
protected:
    void SetUp() override {
        AddressTest::SetUp();
        // The router is one shared instance, so a controller left from an earlier test is dropped
        // before the new one is built.
        JQRouter::instance()->setRootNavigationController(nullptr);
        root = std::make_shared<UIViewController>();
        navigation = JQHomePageNavigationController::initWithRootViewController(root);
        JQRouter::instance()->setRootNavigationController(navigation);
        window = std::make_shared<UIWindow>();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        driver.settle();
    }
    void TearDown() override {
        // The router outlives the fixture and must let go of this test's controller before the
        // window goes.
        JQRouter::instance()->setRootNavigationController(nullptr);
        window.reset();
        driver.settle();
    }

    std::shared_ptr<UIViewController> top() { return JQRouter::instance()->topVisibleViewController(); }
    template <class T>
    std::shared_ptr<T> topAs() { return std::dynamic_pointer_cast<T>(top()); }

    // Opens the editor as the address book does; results land in `results`.
    std::shared_ptr<QVAddressEditorViewController> openEditor(const std::optional<nlohmann::json>& address) {
        QVAddressRouteParams params;
        // The handler captures the fixture, so it may run only while the test is alive.
        params["updatedHandler"] = QVAddressUpdatedHandler([this](unsigned long r) { results.push_back(r); });
        // Without an address the key is left out altogether; with one, it travels as JSON text.
        if (address) params["address"] = address->dump();
        QVAddressPushURL(QVAddressEditorViewController::kURLPath, params);
        driver.settle();
        // Null when the screen on top is not the editor, so check the result before using it.
        return topAs<QVAddressEditorViewController>();
    }

    // Replaces the row's text instead of adding to it. The region row is filled through
    // chooseRegion.
    void type(const std::shared_ptr<QVAddressEditorViewController>& editor, unsigned long row, const std::string& text) {
        const auto& cell = editor->cells()[row];
        if (row == 3) {
            driver.tap(cell->valueView()->inputTextView());
            // Selecting the whole text makes the paste replace it. The range counts UTF-16 units,
            // hence NSStringLength and not the byte size.
            cell->valueView()->inputTextView()->setSelectedRange(NSRange{0, NSStringLength(cell->valueView()->inputText())});
            driver.pasteText(text);
        } else {
            cell->valueField()->setText("");
            driver.typeText(cell->valueField(), text);
        }
        driver.settle();
    }

    // Taps the region row and chooses, on each page, the named region or
    // the first one until the sheet confirms.
    void chooseRegion(const std::shared_ptr<QVAddressEditorViewController>& editor, std::vector<std::string> names) {
        driver.tap(editor->cells()[2]->valueFieldWrapper());
        driver.settle();
        // The sheet may appear some time after the tap. If it never does, the loop below returns
        // at its first check without a failure, so the test has to check the region itself.
        RunLoop::main().runUntil([this] { return picker() != nullptr; }, 20);
        driver.settle();
        // At most four levels are chosen. A region with fewer ends early, when the sheet has
        // closed.
        for (unsigned long page = 0; page < 4; ++page) {
            auto sheet = picker();
            if (!sheet) return;
            // ASSERT macros return from the function, which is why this helper is void. The caller
            // runs on after such a failure.
            ASSERT_GT(sheet->tableviews().size(), page);
            auto table = sheet->tableviews()[page];
            std::shared_ptr<JQAdressPickerItemCell> chosen;
            for (long row = 0; row < table->numberOfRowsInSection(0) && !chosen; ++row) {
                // A table returns cells only for rows on screen, so each row is scrolled into view
                // before its cell is asked for.
                table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0), UITableViewScrollPosition::Top, false);
                auto cell = std::dynamic_pointer_cast<JQAdressPickerItemCell>(
                    table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)));
                // Pages beyond the given names take their first row: with only "河北省" given, page 0
                // looks for that name and later pages take row 0. A name that is not found leaves
                // chosen null and fails the assert below.
                if (cell && (page >= names.size() || cell->item()->name() == names[page])) chosen = cell;
            }
            ASSERT_TRUE(chosen) << "page " << page;
            driver.tap(chosen->nameLabel());
            driver.settle();
        }
    }

    std::shared_ptr<JQAddressPickerView> picker() { return driver.findFirst<JQAddressPickerView>(); }
    bool toastShows(const std::string& text) { return driver.findByText(text) != nullptr; }
    // Counts adds and edits together, since both go to the same upsert path.
    size_t saves() { return server().requests(KVServerHost::API, kQVAddressSavePathForTests).size(); }

    static inline const std::string kQVAddressSavePathForTests = "/xhr/front/user/address/ship/upsert";

    std::shared_ptr<UIViewController> root;
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<UIWindow> window;
    std::vector<unsigned long> results;
};

}  // namespace addresstest
