#pragma once
// The dialogs a test expects, in order: each is received through the modal
// runner's hook instead of its modal loop (a tool window's loop and a popup
// menu come the same way), checked to be of the expected
// class, worked by the test's action and ended with the given result. A
// dialog that was not expected, or one expected and never shown, fails the
// test.

#include "widgets/DialogRunner.h"

#include <QtWidgets/QDialog>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <typeinfo>

class CExpectDialogs
{
public:
    CExpectDialogs()
        : m_hook([this](QDialog& dialog) { return Receive(dialog); },
                 [this](QWidget& window) { return Receive(window); })
    {
    }
    ~CExpectDialogs()
    {
        for (const CExpected& expected : m_expected)
            ADD_FAILURE() << "expected dialog never shown: " << expected.name;
    }
    CExpectDialogs(const CExpectDialogs&) = delete;
    CExpectDialogs& operator=(const CExpectDialogs&) = delete;

    template <class Dialog>
    CExpectDialogs& Expect(std::function<void(Dialog&)> action, int result)
    {
        m_expected.push_back(CExpected{typeid(Dialog).name(),
                                       [action](QWidget& dialog) {
                                           auto* typed = dynamic_cast<Dialog*>(&dialog);
                                           if (typed && action)
                                               action(*typed);
                                           return typed != nullptr;
                                       },
                                       result});
        return *this;
    }
    int Shown() const { return m_nShown; }

private:
    struct CExpected
    {
        std::string name;
        std::function<bool(QWidget&)> work;
        int result;
    };

    int Receive(QWidget& dialog)
    {
        ++m_nShown;
        if (m_expected.empty()) {
            ADD_FAILURE() << "unexpected dialog: " << typeid(dialog).name() << " \""
                          << dialog.windowTitle().toStdString() << "\"";
            return QDialog::Rejected;
        }
        CExpected expected = std::move(m_expected.front());
        m_expected.pop_front();
        if (!expected.work(dialog)) {
            ADD_FAILURE() << "expected " << expected.name << ", shown " << typeid(dialog).name();
            return QDialog::Rejected;
        }
        return expected.result;
    }

    std::deque<CExpected> m_expected;
    int m_nShown = 0;
    ScopedDialogHook m_hook;
};
