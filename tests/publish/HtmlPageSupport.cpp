/*
 * Lets a callback write into an in-memory store, then decodes the buffer, less trailing zero
 * bytes, as UTF-8.
 */
#include "HtmlPageSupport.h"

#include "model/TextStore.h"

QString CaptureStore(const std::function<void(CTextStore&)>& write)
{
    CTextStore store;
    store.SetCodePage(65001);
    store.OpenMemory();
    write(store);
    store.Close();
    QByteArray bytes = store.GetBuffer();
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}
