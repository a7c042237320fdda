/*
 * Creates an AvatarModule with an empty first argument and a host that does nothing; the exit code
 * is 0 only if the error names "package folder".
 */
#include <corvanta/AvatarModule.h>

namespace {

class Host : public corvanta::HostBridge {
    std::vector<corvanta::PageEvent> ReadEvents() override { return {}; }
    void onEvent(int, const std::string&, const std::optional<std::string>&) override {}
    void onQuitRequested() override {}
};

} // namespace

int main() {
    Host host;
    const corvanta::AvatarModule::Created created = corvanta::AvatarModule::Create({}, host);
    return created.error.find("package folder") == std::string::npos ? 1 : 0;
}
