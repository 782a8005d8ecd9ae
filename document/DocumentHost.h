#pragma once
// What the document needs from the layers above it, by role: the views
// (ViewHost.h), the main frame and its tool windows (FrameHost.h), the modal
// dialogs (DialogHost.h), the printer and its paper (PrinterHost.h) and the
// application's services (AppServices.h). Each role is installed on its own
// and falls back to its base behaviour, that of a document that runs alone
// (batch runs, tests).
//
// CDocumentHost is one object playing every role with the base behaviour;
// the app's host and the test fakes derive from it and override what they
// provide. ScopedDocumentHost installs such an object for every role.

#include "document/AppServices.h"
#include "document/DialogHost.h"
#include "document/FrameHost.h"
#include "document/PrinterHost.h"
#include "document/ViewHost.h"

class CDocumentHost : public CViewHost,
                      public CFrameHost,
                      public CDialogHost,
                      public CPrinterHost,
                      public CAppServices
{
public:
    CDocumentHost() = default;
};

// Installs a host for every role for the lifetime of this object.
class ScopedDocumentHost
{
public:
    explicit ScopedDocumentHost(CDocumentHost& host)
        : m_view(host), m_frame(host), m_dialogs(host), m_printer(host), m_services(host)
    {
    }
    ScopedDocumentHost(const ScopedDocumentHost&) = delete;
    ScopedDocumentHost& operator=(const ScopedDocumentHost&) = delete;

private:
    ScopedViewHost m_view;
    ScopedFrameHost m_frame;
    ScopedDialogHost m_dialogs;
    ScopedPrinterHost m_printer;
    ScopedAppServices m_services;
};
