/*
 * Builds one store on first use and hands every caller the same object.
 */
#include "pc/dos/smb_attributes.hpp"

#include "pc/dos/windows_word_store.hpp"

namespace pc::dos {

const AttributeStore& smb_attribute_store() {
    static const WindowsWordStore store("user.cifs.dosattrib", WindowsWordStore::ByteOrder::Machine);
    return store;
}

}  // namespace pc::dos
