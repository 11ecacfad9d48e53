// Whoever ends a dialog's modal state, the dialog is deleted exactly once:
// held through a safe pointer and made modal with delete-when-dismissed, or
// owned outright and made modal without it; closed by its owner (also from
// inside its own button's click) or dismissed by the framework.
#include "DialogTestSupport.h"

#include <gtest/gtest.h>

using namespace widget_test;

namespace
{
enum class Ownership
{
    safePointerWithAutoDelete,
    ownedWithoutAutoDelete
};

enum class Ending
{
    ownerCloses,
    frameworkCancelsAllModals,
    frameworkSeesItHidden
};

// The owner side, as the editor's dialogs section holds a dialog.
template <typename Dialog>
class Owner
{
public:
    Owner (Ownership how, DeletionCounter& counter) : ownership (how)
    {
        auto dialog = makeDialog<Dialog>();
        dialog->addComponentListener (&counter);
        watch = dialog.get();
        openDialog (*dialog, 1.0f, ownership == Ownership::safePointerWithAutoDelete);

        if (ownership == Ownership::ownedWithoutAutoDelete)
            owned = std::move (dialog);
        else
            dialog.release(); // from here on the safe pointer and the modal manager
    }

    ~Owner() { close(); }

    // Ends the modal state and deletes the dialog if it still exists.
    void close()
    {
        if (auto* dialog = watch.getComponent())
        {
            dialog->exitModalState (0);

            if (ownership == Ownership::ownedWithoutAutoDelete)
                owned.reset();
            else
                delete dialog;
        }
    }

    Dialog* get() const { return watch.getComponent(); }

private:
    Ownership ownership;
    std::unique_ptr<Dialog> owned;
    juce::Component::SafePointer<Dialog> watch;
};

template <typename Dialog>
class DialogOwnership : public ::testing::Test
{
protected:
    void end (Owner<Dialog>& owner, Ending ending)
    {
        switch (ending)
        {
            case Ending::ownerCloses: owner.close(); break;
            case Ending::frameworkCancelsAllModals: juce::ModalComponentManager::getInstance()->cancelAllModalComponents(); break;
            case Ending::frameworkSeesItHidden: owner.get()->setVisible (false); break;
        }

        pumpMessages (50); // lets the modal manager act on the ended state
    }

    void TearDown() override { pumpMessages(); }
};

using DialogTypes = ::testing::Types<MRCopyrightDialog, MRSavePresetDialog>;
TYPED_TEST_SUITE (DialogOwnership, DialogTypes);
} // namespace

TYPED_TEST (DialogOwnership, DeletedOnceWhoeverEndsTheModalState)
{
    for (auto ownership : { Ownership::safePointerWithAutoDelete, Ownership::ownedWithoutAutoDelete })
        for (auto ending : { Ending::ownerCloses, Ending::frameworkCancelsAllModals, Ending::frameworkSeesItHidden })
        {
            SCOPED_TRACE (::testing::Message() << "ownership " << (int) ownership << ", ending " << (int) ending);
            DeletionCounter counter;
            {
                Owner<TypeParam> owner (ownership, counter);
                ASSERT_NE (owner.get(), nullptr);
                ASSERT_TRUE (owner.get()->isCurrentlyModal());

                this->end (owner, ending);

                // A dialog the framework dismissed is gone only if it was
                // handed the delete option; the owner sees that either way.
                const bool frameworkDeletes = ownership == Ownership::safePointerWithAutoDelete;
                if (ending == Ending::ownerCloses || frameworkDeletes)
                    EXPECT_EQ (owner.get(), nullptr);
                else
                    EXPECT_NE (owner.get(), nullptr);
            } // the owner closes whatever is left
            pumpMessages (50);
            EXPECT_EQ (counter.deletions, 1);
        }
}

TYPED_TEST (DialogOwnership, TheOwnerMayCloseItFromInsideItsButtonsClick)
{
    for (auto ownership : { Ownership::safePointerWithAutoDelete, Ownership::ownedWithoutAutoDelete })
    {
        DeletionCounter counter;
        Owner<TypeParam> owner (ownership, counter);
        auto* dialog = owner.get();
        ASSERT_NE (dialog, nullptr);
        pumpMessages();

        SvgButton* button = nullptr;
        if constexpr (std::is_same_v<TypeParam, MRCopyrightDialog>)
        {
            dialog->onClose = [&owner] { owner.close(); };
            button = dialog->getOkButton();
        }
        else
        {
            dialog->onSave = [&owner] (const juce::String&) { owner.close(); };
            button = dialog->getSaveButton();
        }

        {
            PeerMouse mouse (*dialog);
            mouse.moveToCentreOf (*button);
            mouse.clickCentreOf (*button);
        }
        pumpMessages (50);

        EXPECT_EQ (owner.get(), nullptr);
        EXPECT_EQ (counter.deletions, 1);
    }
}
