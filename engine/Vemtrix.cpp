// The library's two entry points.
#include "Vemtrix.h"

#include <memory>
#include <string>

#include "engine/UDMBase.h"
#include "platform/rtl/CLocale.h"
#include "platform/rtl/Secrets.h"
#include "platform/ui/Controls.h"

#define VEMTRIX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

const char DisplayName[] = "Wykaz nowych budynk\xF3w";

}  // namespace

VEMTRIX_EXPORT void GetTypeName(const char** name, int32_t* number, int32_t) {
    // A host may ask for one of the two only.
    if (name != nullptr) *name = DisplayName;
    if (number != nullptr) *number = 1;
}

VEMTRIX_EXPORT void Analiza(int32_t, const char* databaseName, const char* userName, const char* password,
                            const char*, int32_t) {
    // The host's C locale comes back on every path.
    const rtl::TKeepCLocale keepLocale;
    // Before anything is created: no display, or the wrong thread, is an error here.
    ui::EnsureApplication();
    // A failed creation leaves nothing behind to free.
    std::unique_ptr<TDMBase> DMBase(new TDMBase(nullptr));
    const std::string DatabaseName = databaseName != nullptr ? databaseName : "";
    const std::string UserName = userName != nullptr ? userName : "";
    const rtl::TSecretText Password(password);
    DMBase->Connect(DatabaseName, UserName, Password.Text());
    DMBase->BuildReport();
}
