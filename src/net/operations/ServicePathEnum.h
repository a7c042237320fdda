#pragma once

/// The paths that follow a server's base URL.
namespace ServicePathEnum {

inline constexpr const char* AvatarManagerService = "mall/ams";
inline constexpr const char* AccountManagerService = "avatar/login";
inline constexpr const char* AvatarStoreService = "avatar/main";
inline constexpr const char* BrandInfoListService = "mall/brands";
inline constexpr const char* GetBrandService = "mall/brand";
inline constexpr const char* SPUInfoListService = "mall/spus";
inline constexpr const char* SKUInfoListService = "mall/skus";
inline constexpr const char* GetSKUService = "mall/sku";
inline constexpr const char* AvatarUserService = "sso/getUserInfo";
inline constexpr const char* AvatarLoginService = "sso/login";
inline constexpr const char* StreamingAssetService = "mall/getStreamAssets";
inline constexpr const char* ThirdPartyApp_Login = "sso/token/loginByNameAndPassword";
inline constexpr const char* ThirdPartyApp_RequestAvatarToken = "mall/sdkAuthor";

} // namespace ServicePathEnum
