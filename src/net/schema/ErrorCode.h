/*
 * Numbers the verdicts in blocks that begin at 0, 100, 200, 300 and 10000. The underlying type is
 * fixed as int, so a cast from any int is defined and an unnamed number is kept as it came; a
 * switch over these values therefore needs a default branch.
 */
#pragma once

namespace com::corvantad::qn {

/// The server's verdict on a request. A server may send a number that has no name here.
enum class ErrorCode : int {
    // Zero, so a value-initialized ErrorCode reads as success.
    OK = 0,
    Unknown = 1,
    ServerAbnormal = 2,
    DatabaseOperationFail = 3,
    ParseRequestFail = 4,
    ErrorMessageType = 5,
    MemoryError = 6,
    DataItemLost = 7,
    LoginSessionExpired = 8,
    NetError = 9,

    FaceNotDetected = 100,
    MultipleFace = 101,
    LandmarkNotEnough = 102,
    PhotoXRotateTooMuch = 103,
    AlignmentReferenceLine = 104,
    LandmarkPoint2ModelBoneError = 105,
    MouthIsOpen = 106,
    DistanceFromHeadToCameraTooShort = 107,
    DistanceFromHeadToCameraTooLong = 108,

    SideYRotateTooLarge = 200,
    SideYRotateTooSmall = 201,
    SideFaceNotDetected = 202,
    SideFacePitchedTooHigh = 203,
    SideFacePitchedTooLow = 204,
    SideFacePitchNotMatchFrontMatch = 205,
    SideFaceDetectedWithFault = 206,

    FrontFaceTurnLeftTooBig = 300,
    FrontFaceTurnRightTooBig = 301,
    FrontFaceLeftBackgroundWrong = 302,
    FrontFaceRightBackgroundWrong = 303,
    FrontFacePitchedTooHigh = 304,
    FrontFacePitchedTooLow = 305,
    FrontFaceNotDetected = 306,

    // Each value is written out, so a name added in the middle leaves the numbers after it alone.
    AccountAlreadyExists = 10000,
    VerificationCodeError = 10001,
    PasswordError = 10002,
    AccountNotExists = 10003,
    AccountRegisterFail = 10004,
    CreateRoleFail = 10005,
    PleaseInputPassword0 = 10006,
    PleaseInputPassword1 = 10007,
    Password0NotEquidPassword1 = 10008,
    PleaseInputVerification = 10009,
};

} // namespace com::corvantad::qn
