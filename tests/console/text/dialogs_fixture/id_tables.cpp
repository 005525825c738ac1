// Gives the dialog-section check's fixture one control name with its number.
constexpr ControlIdRow kControlIds[] = {
    {"IDC_GOOD_LABEL", 1000},
};
