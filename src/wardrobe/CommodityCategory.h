/*
 * Numbers the kinds of product as signed 32-bit values, with ClothesStart and ClothesEnd enclosing
 * the named kinds of clothes, accessories and make-up.
 */
#pragma once

#include <cstdint>

/// How the shop and the host name the kinds of product.
enum class CommodityCategory : std::int32_t {
    Unknown = 0,
    // Clothes_Bra has the same value, so a switch with a case for both does not compile.
    ClothesStart = 1,
    Clothes_Bra = 1,
    Clothes_Suit = 5,
    Clothes_Coat = 10,
    Clothes_Brief = 15,
    Clothes_ShortSkirt = 20,
    Clothes_Dress = 25,
    Clothes_Underware = 30,
    Clothes_Shoe = 35,
    Clothes_Pants = 40,
    Clothes_Shorts = 41,
    Clothes_Bag = 50,
    Clothes_Decoration = 60,
    Clothes_Lip = 70,
    Clothes_Nail = 80,
    Clothes_Hair = 90,
    Clothes_EyeBall = 100,
    Clothes_FaceFoundation = 101,
    Clothes_EyeShadow = 102,
    Clothes_EyeLiner = 103,
    Clothes_EyeLash = 104,
    Clothes_Cheek = 105,
    Clothes_FaceBright = 106,
    Clothes_FaceDark = 107,
    Clothes_EyeBrow = 108,
    Clothes_WholeFace = 109,
    Clothes_SystemSuit = 200,
    ClothesEnd = 999,
};
