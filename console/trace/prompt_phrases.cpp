// The English wording of the unit's voice prompts by prompt number, as the
// trace listing shows the prompts a guidance record names. Generated once
// from the unit's prompt list; entries past the recorded prompts are ".".
#include "console/trace/prompt_phrases.h"

#include <array>

namespace radurad::trace {

namespace {

// The position in the table is the prompt number, so inserting or removing an entry shifts all
// later prompts. Some texts run over two or more lines as adjacent literals; a comma lost between
// entries would join them the same way and shift the rest. The last entry is number 1089: a
// smaller kLastRecordedPrompt would not compile, while a larger one would leave null pointers at
// the end. Placeholders such as "(number)", the tabs and the "[HOUR]" and "[MINUTE]" marks are
// plain text that the lookup returns unchanged, and "\n" inside a text separates its sentences.
constexpr std::array<const char*, kLastRecordedPrompt + 1> kPhrases = {
    "1 through (number)",                                                                                    // 0
    "40 members maximum",                                                                                    // 1
    "8 members maximum",                                                                                     // 2
    "After hours greeting is (message)",                                                                     // 3
    "After hours greeting is not recorded",                                                                  // 4
    "All beeper entry modes are disabled",                                                                   // 5
    "All caller ID numbers deleted",                                                                         // 6
    "All calls transfer to mailbox disabled",                                                                // 7
    "All calls transfer to mailbox enabled",                                                                 // 8
    "All mailboxes are assigned",                                                                            // 9
    "All messages erased",                                                                                   // 10
    "All messages recovered",                                                                                // 11
    "All transfer services disabled",                                                                        // 12
    "AM",                                                                                                    // 13
    "An auto receipt is not requested",                                                                      // 14
    "An auto receipt is requested",                                                                          // 15
    "and",                                                                                                   // 16
    "and transferred via (mailbox number)",                                                                  // 17
    "Announce Message Transferred Information is disabled",                                                  // 18
    "Announce Message Transferred Information is enabled",                                                   // 19
    "Announce option menu after erasing messages is disabled",                                               // 20
    "Announce option menu after erasing messages is enabled",                                                // 21
    "Answer length is (number)",                                                                             // 22
    "Any digit on the telephone keypad can be used",                                                         // 23
    "APRIL",                                                                                                 // 24
    "at",                                                                                                    // 25
    "(number) attempts were busy",                                                                           // 26
    "(number) attempts were no answer",                                                                      // 27
    "(number) attempts were successful",                                                                     // 28
    "AUGUST",                                                                                                // 29
    "Auto forwarding disabled",                                                                              // 30
    "Auto forwarding enabled",                                                                               // 31
    "Auto receipt is disabled",                                                                              // 32
    "Auto receipt is enabled",                                                                               // 33
    "Autoplay new message is disabled",                                                                      // 34
    "Autoplay new message is enabled",                                                                       // 35
    "Beeper access disabled",                                                                                // 36
    "Beeper access enabled",                                                                                 // 37
    "Beeper callback number entry mode is after message recording",                                          // 38
    "Beeper callback number entry mode is before message recording",                                         // 39
    "Beeper callback number entry mode is caller select",                                                    // 40
    "Beeper callback number entry mode is without message",                                                  // 41
    "Break mode first operator's extension is (extension number)",                                           // 42
    "Break mode first operator's extension is not assigned",                                                 // 43
    "Break mode second operator's extension is (extension number)",                                          // 44
    "Break mode second operator's extension is not assigned",                                                // 45
    "Break mode third operator's extension is (extension number)",                                           // 46
    "Break mode third operator's extension is not assigned",                                                 // 47
    "Busy signal greeting is (message)",                                                                     // 48
    "Busy signal greeting is not recorded",                                                                  // 49
    "Call blocking enabled",                                                                                 // 50
    "Call forwarding accepted",                                                                              // 51
    "Call Forwarding Cancel is not accepted",                                                                // 52
    "Call forwarding is cancelled",                                                                          // 53
    "Call forwarding not accepted",                                                                          // 54
    "Call from (name)",                                                                                      // 55
    "Call on line (number)",                                                                                 // 56
    "Call screening enabled",                                                                                // 57
    "Call Transfer to Outside is disabled",                                                                  // 58
    "Call Transfer to Outside is enabled",                                                                   // 59
    "Call transferred from the voice processing system",                                                     // 60
    "CALLBACK NUMBER",                                                                                       // 61
    "Caller ID (number)",                                                                                    // 62
    "Caller ID announcement is disabled",                                                                    // 63
    "Caller ID announcement is enabled",                                                                     // 64
    "Caller ID Callback is disabled",                                                                        // 65
    "Caller ID Callback is enabled",                                                                         // 66
    "Caller ID Number 1 is (number)",                                                                        // 67
    "Caller ID Number 1 is not assigned",                                                                    // 68
    "Caller ID Number 2 is (number)",                                                                        // 69
    "Caller ID Number 2 is not assigned",                                                                    // 70
    "Caller ID number and caller name deleted",                                                              // 71
    "Caller ID number entries for this box are full, there are 30 entries for caller ID allowed",            // 72
    "Caller ID number is (telephone number)",                                                                // 73
    "Caller ID number is not assigned",                                                                      // 74
    "caller ID numbers assigned",                                                                            // 75
    "Caller ID screen disabled",                                                                             // 76
    "Caller ID screen enabled",                                                                              // 77
    "Caller name is (name)",                                                                                 // 78
    "Caller name is erased",                                                                                 // 79
    "Caller name is not recorded",                                                                           // 80
    "Calling the operator",                                                                                  // 81
    "Changing Mode Accepted",                                                                                // 82
    "Changing Mode not Accepted\nPlease check your setting of PBX side",                                     // 83
    "Class of service number is (number)",                                                                   // 84
    "Company greeting number (number)",                                                                      // 85
    "Company greeting number is (number)",                                                                   // 86
    "Company name (name)",                                                                                   // 87
    "Company name erased",                                                                                   // 88
    "Covering extension is (extension number)",                                                              // 89
    "Covering extension not assigned",                                                                       // 90
    "Covering extension transfer disabled",                                                                  // 91
    "Covering extension transfer enabled",                                                                   // 92
    "Current company greeting setting is disabled",                                                          // 93
    "Current company greeting setting is number (number)",                                                   // 94
    "Current company greeting setting is System Greeting",                                                   // 95
    "Current Incoming Call Service is Automated Attendant Service",                                          // 96
    "Current Incoming Call Service is Custom Service number (number)",                                       // 97
    "Current Incoming Call Service is disabled",                                                             // 98
    "Current Incoming Call Service is Interview Mailbox (mailbox number)",                                   // 99
    "Current Incoming Call Service is Voice Mail Service",                                                   // 100
    "Current service group number is (number)",                                                              // 101
    "Current service mode for Service Group number (number)",                                                // 102
    "Current Setting is (time)",                                                                             // 103
    "Current Setting is not set",                                                                            // 104
    "Current Time Service Mode is Break Mode",                                                               // 105
    "Current Time Service Mode is Day Mode",                                                                 // 106
    "Current Time Service Mode is Lunch Mode",                                                               // 107
    "Current Time Service Mode is Night Mode",                                                               // 108
    "Custom service menu (number)",                                                                          // 109
    "Custom service number (number)",                                                                        // 110
    "Custom service transfer disabled",                                                                      // 111
    "Custom service transfer enabled",                                                                       // 112
    "Daily",                                                                                                 // 113
    "Date is (date)",                                                                                        // 114
    "Day mode first operator's extension is (extension number)",                                             // 115
    "Day mode first operator's extension is not assigned",                                                   // 116
    "Day mode second operator's extension is (extension number)",                                            // 117
    "Day mode second operator's extension is not assigned",                                                  // 118
    "Day mode third operator's extension is (extension number)",                                             // 119
    "Day mode third operator's extension is not assigned",                                                   // 120
    "days",                                                                                                  // 121
    "DECEMBER",                                                                                              // 122
    "Delay time is (time)",                                                                                  // 123
    "Delete message confirmation disabled",                                                                  // 124
    "Delete message confirmation enabled",                                                                   // 125
    "deleted",                                                                                               // 126
    "Delivering message to (name)",                                                                          // 127
    "Delivery list number is (number)",                                                                      // 128
    "Device notification for unreceived message disabled",                                                   // 129
    "Device notification for unreceived message enabled",                                                    // 130
    "Device number is (number)",                                                                             // 131
    "DIAL TONE",                                                                                             // 132
    "DID Number is (number)",                                                                                // 133
    "DID Number is not assigned",                                                                            // 134
    "digits",                                                                                                // 135
    "Direct mailbox access disabled",                                                                        // 136
    "Direct mailbox access enabled",                                                                         // 137
    "Directory listing is disabled",                                                                         // 138
    "Directory listing is enabled",                                                                          // 139
    "EIGHT",                                                                                                 // 140
    "EIGHT\t\t\t[HOUR]",                                                                                     // 141
    "EIGHTEEN",                                                                                              // 142
    "EIGHTEEN\t\t[HOUR]",                                                                                    // 143
    "EIGHTEEN\t\t[MINUTE]",                                                                                  // 144
    "EIGHTEENTH",                                                                                            // 145
    "EIGHTH",                                                                                                // 146
    "EIGHTY",                                                                                                // 147
    "EIGHTY EIGHT",                                                                                          // 148
    "EIGHTY FIVE",                                                                                           // 149
    "EIGHTY FOUR",                                                                                           // 150
    "EIGHTY NINE",                                                                                           // 151
    "EIGHTY ONE",                                                                                            // 152
    "EIGHTY SEVEN",                                                                                          // 153
    "EIGHTY SIX",                                                                                            // 154
    "EIGHTY THREE",                                                                                          // 155
    "EIGHTY TWO",                                                                                            // 156
    "ELEVEN",                                                                                                // 157
    "ELEVEN\t\t\t[HOUR]",                                                                                    // 158
    "ELEVEN\t\t\t[MINUTE]",                                                                                  // 159
    "ELEVENTH",                                                                                              // 160
    "Enter 1 for AM, or 2 for PM",                                                                           // 161
    "Enter 1 for One Time setting, or 2 for Daily setting",                                                  // 162
    "Enter a class of service number from 1 to 62",                                                          // 163
    "Enter a class of service number from 1 to 64",                                                          // 164
    "Enter a group number from 1 to 33",                                                                     // 165
    "Enter a group number, 1 through 4",                                                                     // 166
    "Enter a mailbox list number",                                                                           // 167
    "Enter a message length from 1 to 60 minutes or 0 for unlimited length",                                 // 168
    "Enter a message retention time up to 30 days",                                                          // 169
    "Enter a message retention time up to 30 days or 0 for unlimited days",                                  // 170
    "Enter a personal greeting length from 1 to 360 seconds",                                                // 171
    "Enter delivery list number 1 or 2",                                                                     // 172
    "Enter device number, 1 through 3",                                                                      // 173
    "Enter extension number",                                                                                // 174
    "Enter question number, followed by the hash sign",                                                      // 175
    "Enter question number, followed by the pound sign",                                                     // 176
    "Enter the 4 digits password",                                                                           // 177
    "Enter the answer length from 1 to 60 seconds",                                                          // 178
    "Enter the caller ID number",                                                                            // 179
    "Enter the caller name announcement number 1 through 200",                                               // 180
    "Enter the company greeting number 1 through 32",                                                        // 181
    "Enter the custom service number 1 through 100",                                                         // 182
    "Enter the custom service prompt number 1 through 100\nTo record custom service exit prompt, press 0",   // 183
    "Enter the day of the month, followed by the hash sign",                                                 // 184
    "Enter the day of the month, followed by the pound sign",                                                // 185
    "Enter the day, followed by the hash sign",                                                              // 186
    "Enter the day, followed by the pound sign",                                                             // 187
    "Enter the delay time, followed by the hash sign",                                                       // 188
    "Enter the delay time, followed by the pound sign",                                                      // 189
    "Enter the destination extension number for forwarding",                                                 // 190
    "Enter the destination mailbox number",                                                                  // 191
    "Enter the destination telephone number for forwarding",                                                 // 192
    "Enter the first 3 or 4 letters of the person's first name",                                             // 193
    "Enter the first 3 or 4 letters of the person's first or last name",                                     // 194
    "Enter the first 3 or 4 letters of the person's last name",                                              // 195
    "Enter the first 4 letters of the owner's first name",                                                   // 196
    "Enter the first 4 letters of the owner's last name",                                                    // 197
    "Enter the interview mailbox number",                                                                    // 198
    "Enter the last two digits of the year, followed by the hash sign",                                      // 199
    "Enter the last two digits of the year, followed by the pound sign",                                     // 200
    "Enter the mailbox number",                                                                              // 201
    "Enter the maximum number of caller IDs for caller name announce\nValid entries are from 0 to 30",       // 202
    "Enter the maximum number of messages per mailbox\nValid entries are from 5 to 100",                     // 203
    "Enter the month, followed by the hash sign",                                                            // 204
    "Enter the month, followed by the pound sign",                                                           // 205
    "Enter the new time, followed by the hash sign",                                                         // 206
    "Enter the new time, followed by the pound sign",                                                        // 207
    "Enter the number for Toll Saver",                                                                       // 208
    "Enter the operator's extension number",                                                                 // 209
    "Enter the owner's extension number",                                                                    // 210
    "Enter the port number",                                                                                 // 211
    "Enter the prompt number",                                                                               // 212
    "Enter the remaining recording time for mailbox capacity warning from 1 to 60 minutes or 0 to disable",  // 213
    "Enter the Service Group number 1 through 4",                                                            // 214
    "Enter the Service Group number 1 through 8",                                                            // 215
    "Enter the system prompt number 1 through 10",                                                           // 216
    "Enter the system prompt number 1 through 3",                                                            // 217
    "Enter the telephone number",                                                                            // 218
    "Enter the telephone number and wait\nTo insert a pause or special command, enter the partial number and wait "
    "for the options menu",                                                                              // 219
    "Enter the time, followed by the hash sign",                                                         // 220
    "Enter the time, followed by the pound sign",                                                        // 221
    "Enter the total message time available per mailbox",                                                // 222
    "Enter the trunk group number",                                                                      // 223
    "Enter your party's mailbox number",                                                                 // 224
    "Enter your password, followed by the hash sign",                                                    // 225
    "Enter your password, followed by the pound sign",                                                   // 226
    "erased",                                                                                            // 227
    "Extension (extension number)",                                                                      // 228
    "Extension number (extension number)",                                                               // 229
    "External delivery message scheduled for (name)",                                                    // 230
    "External delivery message scheduled on (date)",                                                     // 231
    "External delivery message will be sent right away",                                                 // 232
    "External delivery message will be sent to (name)",                                                  // 233
    "External message delivery disabled",                                                                // 234
    "External message delivery enabled",                                                                 // 235
    "FAX messages",                                                                                      // 236
    "FEBRUARY",                                                                                          // 237
    "FIFTEEN",                                                                                           // 238
    "FIFTEEN \t\t[HOUR]",                                                                                // 239
    "FIFTEEN \t\t[MINUTE]",                                                                              // 240
    "FIFTEENTH",                                                                                         // 241
    "FIFTH",                                                                                             // 242
    "FIFTY",                                                                                             // 243
    "FIFTY\t\t\t[MINUTE]",                                                                               // 244
    "FIFTY EIGHT",                                                                                       // 245
    "FIFTY EIGHT \t[MINUTE]",                                                                            // 246
    "FIFTY FIVE",                                                                                        // 247
    "FIFTY FIVE\t\t[MINUTE]",                                                                            // 248
    "FIFTY FOUR",                                                                                        // 249
    "FIFTY FOUR\t\t[MINUTE]",                                                                            // 250
    "FIFTY NINE",                                                                                        // 251
    "FIFTY NINE\t\t[MINUTE]",                                                                            // 252
    "FIFTY ONE",                                                                                         // 253
    "FIFTY ONE\t\t[MINUTE]",                                                                             // 254
    "FIFTY SEVEN",                                                                                       // 255
    "FIFTY SEVEN \t[MINUTE]",                                                                            // 256
    "FIFTY SIX",                                                                                         // 257
    "FIFTY SIX\t\t[MINUTE]",                                                                             // 258
    "FIFTY THREE",                                                                                       // 259
    "FIFTY THREE \t[MINUTE]",                                                                            // 260
    "FIFTY TWO",                                                                                         // 261
    "FIFTY TWO\t\t[MINUTE]",                                                                             // 262
    "FIRST",                                                                                             // 263
    "First playback urgent message is disabled",                                                         // 264
    "First playback urgent message is enabled",                                                          // 265
    "First telephone number is (telephone number)",                                                      // 266
    "First telephone number is not assigned",                                                            // 267
    "FIVE",                                                                                              // 268
    "FIVE\t\t\t[HOUR]",                                                                                  // 269
    "for",                                                                                               // 270
    "For 'Q', press 7",                                                                                  // 271
    "For 'Z', press 9",                                                                                  // 272
    "For automated attendant status, press 4",                                                           // 273
    "For Caller ID, press 3",                                                                            // 274
    "For Day time, press 1\nFor Night time, press 2\nFor Lunch time, press 3\nFor Break time, press 4",  // 275
    "For DID, press 2",                                                                                  // 276
    "For example, to enter 5 o'clock press five and the hash sign, or to enter 5:15 press 5, 1, 5 and the hash "
    "sign",  // 277
    "For example, to enter 5 o'clock press five and the pound sign, or to enter 5:15 press 5, 1, 5 and the pound "
    "sign",                                                                         // 278
    "For example, to enter January, press 1 and the hash sign",                     // 279
    "For example, to enter January, press 1 and the pound sign",                    // 280
    "For external message delivery, press 2",                                       // 281
    "For help, press 0",                                                            // 282
    "For interview mailbox management, press 1",                                    // 283
    "For mailbox management, press 3",                                              // 284
    "For notification by telephone, press 1\nFor notification by beeper, press 2",  // 285
    "For other features, press 4",                                                  // 286
    "For other features, press 6",                                                  // 287
    "For Port setting, press 1\nFor Trunk setting, press 2",                        // 288
    "FORTY",                                                                        // 289
    "FORTY\t\t\t[MINUTE]",                                                          // 290
    "FORTY EIGHT",                                                                  // 291
    "FORTY EIGHT \t[MINUTE]",                                                       // 292
    "FORTY FIVE",                                                                   // 293
    "FORTY FIVE\t\t[MINUTE]",                                                       // 294
    "FORTY FOUR",                                                                   // 295
    "FORTY FOUR\t\t[MINUTE]",                                                       // 296
    "FORTY NINE",                                                                   // 297
    "FORTY NINE\t\t[MINUTE]",                                                       // 298
    "FORTY ONE",                                                                    // 299
    "FORTY ONE\t\t[MINUTE]",                                                        // 300
    "FORTY SEVEN",                                                                  // 301
    "FORTY SEVEN \t[MINUTE]",                                                       // 302
    "FORTY SIX",                                                                    // 303
    "FORTY SIX\t\t[MINUTE]",                                                        // 304
    "FORTY THREE",                                                                  // 305
    "FORTY THREE \t[MINUTE]",                                                       // 306
    "FORTY TWO",                                                                    // 307
    "FORTY TWO\t\t[MINUTE]",                                                        // 308
    "Forwarding mailbox number is (mailbox number)",                                // 309
    "Forwarding mailbox number is not assigned",                                    // 310
    "Forwarding mode is copy",                                                      // 311
    "Forwarding mode is move",                                                      // 312
    "FOUR",                                                                         // 313
    "FOUR\t\t\t[HOUR]",                                                             // 314
    "FOURTEEN",                                                                     // 315
    "FOURTEEN\t\t[HOUR]",                                                           // 316
    "FOURTEEN\t\t[MINUTE]",                                                         // 317
    "FOURTEENTH",                                                                   // 318
    "FOURTH",                                                                       // 319
    "FRIDAY",                                                                       // 320
    "from (name)",                                                                  // 321
    "from 1 to (number)",                                                           // 322
    "Good afternoon",                                                               // 323
    "Good evening",                                                                 // 324
    "Good morning",                                                                 // 325
    "Greeting erased",                                                              // 326
    "greeting is (message)",                                                        // 327
    "greeting is not recorded",                                                     // 328
    "Group member deleted",                                                         // 329
    "Group name erased",                                                            // 330
    "Group name not recorded",                                                      // 331
    "Group number (number)",                                                        // 332
    "(name) has received your message",                                             // 333
    "HASH(#)",                                                                      // 334
    "Hello, this is the voice processing system",                                   // 335
    "Hello, this is voice processing system I have some information for the system Cooling fan has stopped "
    "functioning Please call for service",  // 336
    "Hello, this is voice processing system with the following information More than 8016052370653f disk space is "
    "now utilized Please erase unnecessary messages",                        // 337
    "hours (time)",                                                          // 338
    "HUNDRED",                                                               // 339
    "I have a call for (name)",                                              // 340
    "I have a call for mailbox (mailbox number)",                            // 341
    "I have a message for (name)",                                           // 342
    "I'll notify by beeper",                                                 // 343
    "I'll notify by telephone",                                              // 344
    "If you are using a rotary telephone, stay on the line",                 // 345
    "If you really want to erase, press 1\nIf not, press 2",                 // 346
    "If you want me to call back later, press 3",                            // 347
    "If you would like to hold, press 1",                                    // 348
    "Incorrect entry",                                                       // 349
    "Initialization completed",                                              // 350
    "Initialization failed",                                                 // 351
    "Intercom paging disabled",                                              // 352
    "Intercom paging enabled",                                               // 353
    "Intercom paging group number is (number)",                              // 354
    "Interview mailbox number is (mailbox number)",                          // 355
    "Interview mailbox number is deleted",                                   // 356
    "Interview mailbox number is not assigned",                              // 357
    "is Automatic mode",                                                     // 358
    "is Call Transfer Service",                                              // 359
    "is Custom Service number (number)",                                     // 360
    "is immediate recording",                                                // 361
    "is Manual Break mode",                                                  // 362
    "is Manual Day mode",                                                    // 363
    "is Manual Lunch mode",                                                  // 364
    "is Manual Night mode",                                                  // 365
    "is not assigned",                                                       // 366
    "is page the party",                                                     // 367
    "is PBX Control mode",                                                   // 368
    "is repeat greeting",                                                    // 369
    "is transfer to extension (extension number)",                           // 370
    "is transfer to mailbox (mailbox number)",                               // 371
    "is transfer to operator",                                               // 372
    "is transfer to outside telephone number (telephone number)",            // 373
    "is Voice Mail Service",                                                 // 374
    "JANUARY",                                                               // 375
    "JULY",                                                                  // 376
    "JUNE",                                                                  // 377
    "Key (number)",                                                          // 378
    "Key assignment is cancelled",                                           // 379
    "Leaving a message is disabled",                                         // 380
    "Leaving a message is enabled",                                          // 381
    "Lunch mode first operator's extension is (extension number)",           // 382
    "Lunch mode first operator's extension is not assigned",                 // 383
    "Lunch mode second operator's extension is (extension number)",          // 384
    "Lunch mode second operator's extension is not assigned",                // 385
    "Lunch mode third operator's extension is (extension number)",           // 386
    "Lunch mode third operator's extension is not assigned",                 // 387
    "Mailbox",                                                               // 388
    "Mailbox capacity warning is (number)",                                  // 389
    "Mailbox capacity warning is disabled",                                  // 390
    "Mailbox is in use",                                                     // 391
    "Mailbox list label erased",                                             // 392
    "Mailbox list number (number)",                                          // 393
    "Mailbox number already specified",                                      // 394
    "MARCH",                                                                 // 395
    "Maximum number of caller IDs for caller name announce is (number)",     // 396
    "Maximum number of messages per mailbox is (number)",                    // 397
    "MAY",                                                                   // 398
    "(number) members maximum",                                              // 399
    "Message back up disabled",                                              // 400
    "Message back up enabled",                                               // 401
    "Message cancel for live call screening disabled",                       // 402
    "Message cancel for live call screening enabled",                        // 403
    "Message Envelop Playback Mode is After Message Mode",                   // 404
    "Message Envelop Playback Mode is Before Message Mode",                  // 405
    "Message Envelop Playback Mode is Required Mode",                        // 406
    "Message erased",                                                        // 407
    "Message from the interview mailbox",                                    // 408
    "Message from the message manager",                                      // 409
    "Message from the system manager",                                       // 410
    "Message length is (time)",                                              // 411
    "Message length is unlimited",                                           // 412
    "Message Manager",                                                       // 413
    "Message notification disabled",                                         // 414
    "Message notification enabled",                                          // 415
    "Message reception mode is interview mode",                              // 416
    "Message reception mode is message recording mode",                      // 417
    "Message reception mode is set to interview mode",                       // 418
    "Message reception mode is set to message recording mode",               // 419
    "Message recorded by (mailbox number)",                                  // 420
    "Message recorded on (date)",                                            // 421
    "Message recovered",                                                     // 422
    "Message retrieval order is first-in-first-out",                         // 423
    "Message retrieval order is last-in-first-out",                          // 424
    "Message scanning with information is disabled",                         // 425
    "Message scanning with information is enabled",                          // 426
    "Message transferred via (mailbox number)",                              // 427
    "Message waiting lamp notification disabled",                            // 428
    "Message waiting lamp notification enabled",                             // 429
    "Message waiting lamp notification for unreceived message disabled",     // 430
    "Message waiting lamp notification for unreceived message enabled",      // 431
    "Messages",                                                              // 432
    "minutes",                                                               // 433
    "MONDAY",                                                                // 434
    "more caller ID numbers",                                                // 435
    "more members",                                                          // 436
    "MORE THAN ONE HUNDRED",                                                 // 437
    "New message",                                                           // 438
    "New message length announcement is disabled",                           // 439
    "New message length announcement is enabled",                            // 440
    "New message retention time is (day)",                                   // 441
    "New message retention time is unlimited",                               // 442
    "new messages",                                                          // 443
    "new messages for (time)",                                               // 444
    "Night mode first operator's extension is (extension number)",           // 445
    "Night mode first operator's extension is not assigned",                 // 446
    "Night mode second operator's extension is (extension number)",          // 447
    "Night mode second operator's extension is not assigned",                // 448
    "Night mode third operator's extension is (extension number)",           // 449
    "Night mode third operator's extension is not assigned",                 // 450
    "NINE",                                                                  // 451
    "NINE\t\t\t[HOUR]",                                                      // 452
    "NINETEEN",                                                              // 453
    "NINETEEN\t\t[HOUR]",                                                    // 454
    "NINETEEN\t\t[MINUTE]",                                                  // 455
    "NINETEENTH",                                                            // 456
    "NINETY",                                                                // 457
    "NINETY EIGHT",                                                          // 458
    "NINETY FIVE",                                                           // 459
    "NINETY FOUR",                                                           // 460
    "NINETY NINE",                                                           // 461
    "NINETY ONE",                                                            // 462
    "NINETY SEVEN",                                                          // 463
    "NINETY SIX",                                                            // 464
    "NINETY THREE",                                                          // 465
    "NINETY TWO",                                                            // 466
    "NINTH",                                                                 // 467
    "No answer greeting is (message)",                                       // 468
    "No answer greeting is not recorded",                                    // 469
    "No DTMF Input operation is Disconnect",                                 // 470
    "No DTMF Input operation is disconnect only after hours",                // 471
    "No DTMF Input operation is Message Recording",                          // 472
    "No letters of the owner's first name have been specified",              // 473
    "No letters of the owner's last name have been specified",               // 474
    "No one specified by this number",                                       // 475
    "No previous message",                                                   // 476
    "No question recorded",                                                  // 477
    "Notification message type is all messages",                             // 478
    "Notification message type is urgent messages",                          // 479
    "Notify of transfer is disabled",                                        // 480
    "Notify of transfer is enabled",                                         // 481
    "NOVEMBER",                                                              // 482
    "Now, trying to reach next operator",                                    // 483
    "Number deleted",                                                        // 484
    "Number of New Message Announcement Mode is disabled",                   // 485
    "Number of New Message Announcement Mode is Top of Receiving Message",   // 486
    "Number of New Message Announcement Mode is Top of Subscriber Service",  // 487
    "O'CLOCK",                                                               // 488
    "OCTOBER",                                                               // 489
    "of (company name)",                                                     // 490
    "Old message",                                                           // 491
    "on (date)",                                                             // 492
    "On hold announcement menu erased",                                      // 493
    "On hold announcement menu is (menu)",                                   // 494
    "on line (number)",                                                      // 495
    "ONE",                                                                   // 496
    "ONE \t\t\t[HOUR]",                                                      // 497
    "One attempt was busy",                                                  // 498
    "One attempt was no answer",                                             // 499
    "One attempt was successful",                                            // 500
    "One other person is waiting to connect",                                // 501
    "One Time",                                                              // 502
    "Only extension call is available",                                      // 503
    "Operator transfer disabled",                                            // 504
    "Operator transfer enabled",                                             // 505
    "(number) other people are waiting to connect",                          // 506
    "Otherwise, press 2",                                                    // 507
    "OWE",                                                                   // 508
    "OWE EIGHT\t\t[MINUTE]",                                                 // 509
    "OWE FIVE\t\t[MINUTE]",                                                  // 510
    "OWE FOUR\t\t[MINUTE]",                                                  // 511
    "OWE NINE\t\t[MINUTE]",                                                  // 512
    "OWE ONE\t\t\t[MINUTE]",                                                 // 513
    "OWE SEVEN\t\t[MINUTE]",                                                 // 514
    "OWE SIX\t\t\t[MINUTE]",                                                 // 515
    "OWE THREE\t\t[MINUTE]",                                                 // 516
    "OWE TWO\t\t\t[MINUTE]",                                                 // 517
    "Owner's extension is (extension number)",                               // 518
    "Owner's extension is not assigned",                                     // 519
    "Owner's extension number is deleted",                                   // 520
    "Owner's first name is deleted",                                         // 521
    "Owner's last name is deleted",                                          // 522
    "Owner's name erased",                                                   // 523
    "Owner's name is (name)",                                                // 524
    "Owner's name is not recorded",                                          // 525
    "Password deleted",                                                      // 526
    "Password entry failure\nCheck the password",                            // 527
    "Password is (number)",                                                  // 528
    "Password not assigned",                                                 // 529
    "PAUSE",                                                                 // 530
    "Personal greeting for caller ID disabled",                              // 531
    "Personal greeting for caller ID enabled",                               // 532
    "Personal greeting length is (time)",                                    // 533
    "Play system prompt after personal greeting disabled",                   // 534
    "Play system prompt after personal greeting enabled",                    // 535
    "Please call (telephone number)",                                        // 536
    "Please check the destination number",                                   // 537
    "Please check your setting",                                             // 538
    "Please enter your callback number",                                     // 539
    "Please enter your party's extension",                                   // 540
    "Please enter your party's mailbox number",                              // 541
    "Please hold while I page your party",                                   // 542
    "Please inform system manager",                                          // 543
    "Please leave a message at the tone",                                    // 544
    "Please press the flashing CO button on PT",                             // 545
    "Please record your name\nIt is used in the following way\nIf you deliver your message to another mailbox "
    "owner by using message delivery feature, the message receiver will hear your message with your name when he "
    "receives the message",                                                         // 546
    "Please wait a moment",                                                         // 547
    "PM",                                                                           // 548
    "Port number is (number)",                                                      // 549
    "POUND(#)",                                                                     // 550
    "Prompt mode for external message delivery is caller select",                   // 551
    "Prompt mode for external message delivery is primary prompt",                  // 552
    "Prompt mode for external message delivery is system (number)",                 // 553
    "Prompt mode for external message delivery is user 1",                          // 554
    "Prompt mode for external message delivery is user 2",                          // 555
    "Prompt mode is primary prompt",                                                // 556
    "Prompt mode is system (number)",                                               // 557
    "Prompt mode is user 1",                                                        // 558
    "Prompt mode is user 2",                                                        // 559
    "Prompt number (number)",                                                       // 560
    "Prompt restored",                                                              // 561
    "PULSE DIALING MODE",                                                           // 562
    "Question erased",                                                              // 563
    "Question number (number)",                                                     // 564
    "Record caller name at the tone",                                               // 565
    "Record company name at the tone",                                              // 566
    "Record greeting at the tone",                                                  // 567
    "Record label at the tone",                                                     // 568
    "Record menu at the tone",                                                      // 569
    "Record owner's name at the tone",                                              // 570
    "Record the group name at the tone",                                            // 571
    "Record the prompt at the tone",                                                // 572
    "Record the question at the tone",                                              // 573
    "Record the recipient's name at the tone",                                      // 574
    "Record your name at the tone",                                                 // 575
    "Recording accepted",                                                           // 576
    "Remote Call Forward to CO disabled",                                           // 577
    "Remote Call Forward to CO enabled",                                            // 578
    "Report cleared",                                                               // 579
    "Returning to top menu automated attendant service disabled",                   // 580
    "Returning to top menu automated attendant service enabled",                    // 581
    "right away",                                                                   // 582
    "SATURDAY",                                                                     // 583
    "Saved message retention time is (day)",                                        // 584
    "Saved message retention time is unlimited",                                    // 585
    "SECOND",                                                                       // 586
    "Second telephone number is (telephone number)",                                // 587
    "Second telephone number is not assigned",                                      // 588
    "seconds",                                                                      // 589
    "Selection Menu",                                                               // 590
    "Selection menu erased",                                                        // 591
    "Selection menu is (selection menu)",                                           // 592
    "Sending report now to terminal or printer connected to RS-232C port",          // 593
    "SEPTEMBER",                                                                    // 594
    "Service group number is not assigned",                                         // 595
    "SEVEN",                                                                        // 596
    "SEVEN\t\t\t[HOUR]",                                                            // 597
    "SEVENTEEN",                                                                    // 598
    "SEVENTEEN\t\t[HOUR]",                                                          // 599
    "SEVENTEEN\t\t[MINUTE]",                                                        // 600
    "SEVENTEENTH",                                                                  // 601
    "SEVENTH",                                                                      // 602
    "SEVENTY",                                                                      // 603
    "SEVENTY EIGHT",                                                                // 604
    "SEVENTY FIVE",                                                                 // 605
    "SEVENTY FOUR",                                                                 // 606
    "SEVENTY NINE",                                                                 // 607
    "SEVENTY ONE",                                                                  // 608
    "SEVENTY SEVEN",                                                                // 609
    "SEVENTY SIX",                                                                  // 610
    "SEVENTY THREE",                                                                // 611
    "SEVENTY TWO",                                                                  // 612
    "SIX",                                                                          // 613
    "SIX \t\t\t[HOUR]",                                                             // 614
    "SIXTEEN",                                                                      // 615
    "SIXTEEN \t\t[HOUR]",                                                           // 616
    "SIXTEEN \t\t[MINUTE]",                                                         // 617
    "SIXTEENTH",                                                                    // 618
    "SIXTH",                                                                        // 619
    "SIXTY",                                                                        // 620
    "SIXTY EIGHT",                                                                  // 621
    "SIXTY FIVE",                                                                   // 622
    "SIXTY FOUR",                                                                   // 623
    "SIXTY NINE",                                                                   // 624
    "SIXTY ONE",                                                                    // 625
    "SIXTY SEVEN",                                                                  // 626
    "SIXTY SIX",                                                                    // 627
    "SIXTY THREE",                                                                  // 628
    "SIXTY TWO",                                                                    // 629
    "Sorry",                                                                        // 630
    "Sorry, I cannot add any more",                                                 // 631
    "Sorry, I cannot call this number",                                             // 632
    "Sorry, mailbox in use, cannot be deleted",                                     // 633
    "Sorry, maximum of 100 destinations exceeded",                                  // 634
    "Sorry, no one is available to answer the call",                                // 635
    "Sorry, no space for recording",                                                // 636
    "Sorry, Operator is not available to answer the call\nPlease call back later",  // 637
    "Sorry, there are no more matching names",                                      // 638
    "Sorry, there is no space for recording",                                       // 639
    "Sorry, there is no space for recording in this mailbox",                       // 640
    "Sorry, this function is not available",                                        // 641
    "Sorry, this group is full",                                                    // 642
    "Sorry, this line is busy",                                                     // 643
    "Sorry, this list is in use for delivery\nIf this list is edited, all the deliveries will then be cancelled",  // 644
    "Sorry, this mailbox is in use",                                                                   // 645
    "Sorry, this name cannot be found",                                                                // 646
    "Sorry, this number is not assigned",                                                              // 647
    "Sorry, this pager is not available",                                                              // 648
    "Sorry, you cannot deliver the message\nThe maximun number of delivery has already been reached",  // 649
    "Sorry, you cannot reply",                                                                         // 650
    "Sorry, you cannot transfer a private message",                                                    // 651
    "STAR(*)",                                                                                         // 652
    "State your comment at the tone",                                                                  // 653
    "Subscriber Tutorial disabled",                                                                    // 654
    "Subscriber Tutorial enabled",                                                                     // 655
    "SUNDAY",                                                                                          // 656
    "System Manager",                                                                                  // 657
    "Telephone number 1 for Remote Call Forward to CO is ( telehone number )",                         // 658
    "Telephone number 1 for Remote Call Forward to CO is not assigned",                                // 659
    "Telephone number 1 is ( telehone number )",                                                       // 660
    "Telephone number 1 is not assigned",                                                              // 661
    "Telephone number 2 for Remote Call Forward to CO is ( telehone number )",                         // 662
    "Telephone number 2 for Remote Call Forward to CO is not assigned",                                // 663
    "Telephone number 2 is ( telehone number )",                                                       // 664
    "Telephone number 2 is not assigned",                                                              // 665
    "Telephone number deleted",                                                                        // 666
    "Telephone number is (telephone number)",                                                          // 667
    "Telephone number is not assigned",                                                                // 668
    "Temporary greeting is (message)",                                                                 // 669
    "Temporary greeting is not recorded",                                                              // 670
    "Temporary personal greeting is activated",                                                        // 671
    "Temporary personal greeting is deleted",                                                          // 672
    "TEN",                                                                                             // 673
    "TEN \t\t\t[HOUR]",                                                                                // 674
    "TEN \t\t\t[MINUTE]",                                                                              // 675
    "TENTH",                                                                                           // 676
    "Thank you",                                                                                       // 677
    "Thank you for calling",                                                                           // 678
    "The callback number is (telephone number)",                                                       // 679
    "The callback number is not assigned",                                                             // 680
    "The FAX transfer situation is as follows",                                                        // 681
    "The first 4 letters of the owner's first name are (name)",                                        // 682
    "The first 4 letters of the owner's last name are (name)",                                         // 683
    "The mailbox number entry failure\nCheck the mailbox number",                                      // 684
    "The message sender is unknown",                                                                   // 685
    "The prompt is now turned off",                                                                    // 686
    "The prompt is now turned on",                                                                     // 687
    "The system-reserved mailbox cannot be edited",                                                    // 688
    "There are (number)",                                                                              // 689
    "There are no messages",                                                                           // 690
    "There was one unsuccessful attempt to enter this mailbox",                                        // 691
    "There were (number of failure)",                                                                  // 692
    "THIRD",                                                                                           // 693
    "Third telephone number is (telephone number)",                                                    // 694
    "Third telephone number is not assigned",                                                          // 695
    "THIRTEEN",                                                                                        // 696
    "THIRTEEN\t\t[HOUR]",                                                                              // 697
    "THIRTEEN\t\t[MINUTE]",                                                                            // 698
    "THIRTEENTH",                                                                                      // 699
    "THIRTIETH",                                                                                       // 700
    "THIRTY",                                                                                          // 701
    "THIRTY\t\t\t[MINUTE]",                                                                            // 702
    "THIRTY EIGHT",                                                                                    // 703
    "THIRTY EIGHT\t[MINUTE]",                                                                          // 704
    "THIRTY FIRST",                                                                                    // 705
    "THIRTY FIVE",                                                                                     // 706
    "THIRTY FIVE \t[MINUTE]",                                                                          // 707
    "THIRTY FOUR",                                                                                     // 708
    "THIRTY FOUR \t[MINUTE]",                                                                          // 709
    "THIRTY NINE",                                                                                     // 710
    "THIRTY NINE \t[MINUTE]",                                                                          // 711
    "THIRTY ONE",                                                                                      // 712
    "THIRTY ONE\t\t[MINUTE]",                                                                          // 713
    "THIRTY SEVEN",                                                                                    // 714
    "THIRTY SEVEN\t[MINUTE]",                                                                          // 715
    "THIRTY SIX",                                                                                      // 716
    "THIRTY SIX\t\t[MINUTE]",                                                                          // 717
    "THIRTY THREE",                                                                                    // 718
    "THIRTY THREE\t[MINUTE]",                                                                          // 719
    "THIRTY TWO",                                                                                      // 720
    "THIRTY TWO\t\t[MINUTE]",                                                                          // 721
    "This call is for (name)",                                                                         // 722
    "This call is from (name)",                                                                        // 723
    "This caller ID number already exists",                                                            // 724
    "This device is for continuous use",                                                               // 725
    "This device is for scheduled use",                                                                // 726
    "This device is not to be used",                                                                   // 727
    "This group has no members",                                                                       // 728
    "This is a new mailbox",                                                                           // 729
    "This is a private message",                                                                       // 730
    "This is an urgent message",                                                                       // 731
    "This is for message manager",                                                                     // 732
    "This is for system manager",                                                                      // 733
    "This is the general delivery mailbox",                                                            // 734
    "This is the last message",                                                                        // 735
    "This is the last prompt number",                                                                  // 736
    "This is your mailbox",                                                                            // 737
    "This is your message",                                                                            // 738
    "This list member already exists",                                                                 // 739
    "This mailbox number is already assigned",                                                         // 740
    "This message is from (name)",                                                                     // 741
    "This message is from the general delivery mailbox",                                               // 742
    "This message will be delivered on (day)",                                                         // 743
    "This number is already assigned",                                                                 // 744
    "THOUSAND",                                                                                        // 745
    "THREE",                                                                                           // 746
    "THREE\t\t\t[HOUR]",                                                                               // 747
    "THURSDAY",                                                                                        // 748
    "Time and Date Stamp Position is After",                                                           // 749
    "Time and Date Stamp Position is Before",                                                          // 750
    "Time and Date Stamp Position is disabled",                                                        // 751
    "Time is (time)",                                                                                  // 752
    "Timed Reminder accepted",                                                                         // 753
    "Timed Reminder cancel accepted",                                                                  // 754
    "Timed Reminder cancel is not accepted",                                                           // 755
    "Timed Reminder not accepted",                                                                     // 756
    "times",                                                                                           // 757
    "To accept the prompt, press 2",                                                                   // 758
    "To accept, press 1\nFor the next name, press 2\nTo repeat this name, press 3\nTo enter a new name or mailbox, "
    "press *",                                                                                                  // 759
    "To accept, press 2",                                                                                       // 760
    "To accept, press 3",                                                                                       // 761
    "To accept, press 4",                                                                                       // 762
    "To add group members, press 2",                                                                            // 763
    "To add more caller ID numbers, press 1",                                                                   // 764
    "To add more digits, press 4",                                                                              // 765
    "To add more members, press 1",                                                                             // 766
    "To add new mailbox number, press 3",                                                                       // 767
    "To add new member, press 1",                                                                               // 768
    "To add, press 1",                                                                                          // 769
    "To add, press 2",                                                                                          // 770
    "To add, press 4",                                                                                          // 771
    "To answer the call, press 1\nOtherwise, press two and hang up",                                            // 772
    "To assign call transfer service, press 6",                                                                 // 773
    "To assign or edit mailboxes, press 1\nTo delete mailboxes, press 2\nTo reset mailbox passwords, press 3",  // 774
    "To assign page the party, press 7",                                                                        // 775
    "To assign repeat greeting, press 8",                                                                       // 776
    "To assign transfer to custom service, press 4",                                                            // 777
    "To assign transfer to extension, press 2",                                                                 // 778
    "To assign transfer to mailbox, press 1",                                                                   // 779
    "To assign transfer to operator, press 9",                                                                  // 780
    "To assign transfer to outside telephone, press 3",                                                         // 781
    "To assign voice mail service, press 5",                                                                    // 782
    "To call message sender, press 1\nTo record a message, press 2",                                            // 783
    "To call the operator, press 0",                                                                            // 784
    "To call this person, press 1",                                                                             // 785
    "To cancel , press *\nTo continue, press 1",                                                                // 786
    "To cancel call forwarding, press 6",                                                                       // 787
    "To cancel holding, press 2 any time",                                                                      // 788
    "To cancel holding, press 2 now\nOtherwise, I'll try your party again",                                     // 789
    "To cancel mailing list review, press any key",                                                             // 790
    "To cancel the setting, press 3",                                                                           // 791
    "To cancel, press 3",                                                                                       // 792
    "To change caller ID greeting number 1, press 1\nTo change caller ID greeting number 2, press 2\nTo change "
    "caller ID greeting number 3, press 3\nTo change caller ID greeting number 4, press 4",           // 793
    "To change Caller ID Number 1, press 1\nTo change Caller ID Number 2, press 2",                   // 794
    "To change caller ID number, press 1",                                                            // 795
    "To change caller name, press 2",                                                                 // 796
    "To change company greeting number, press 1",                                                     // 797
    "To change Company Greeting setting, press 1\nTo change Incoming Call Service setting, press 2",  // 798
    "To change company greeting setting, press 5",                                                    // 799
    "To change group name, press 1",                                                                  // 800
    "To change PBX service mode setting, press 5",                                                    // 801
    "To change Port or Trunk setting, press 5",                                                       // 802
    "To change Remote Call Forwarding to CO setting, press 6",                                        // 803
    "To change service group assignment, press 1\nTo change service group setting, press 2",          // 804
    "To change service mode setting, press 4",                                                        // 805
    "To change Telephone number 1, press 1\nTo change Telephone number 2, press 2",                   // 806
    "To change the after hours greeting, press 3",                                                    // 807
    "To change the answer length, press 1",                                                           // 808
    "To change the auto receipt status, press 5",                                                     // 809
    "To change the busy signal greeting, press 2",                                                    // 810
    "To change the caller ID greetings, press 4",                                                     // 811
    "To change the caller name and number, press 5",                                                  // 812
    "To change the company greeting, press 1",                                                        // 813
    "To change the company name, press 2",                                                            // 814
    "To change the custom service menu, press 3",                                                     // 815
    "To change the first telephone number, press 1\nTo change the second telephone number, press 2\nTo change the "
    "third telephone number, press 3",                                            // 816
    "To change the key assignment, press 1\nTo review current setting, press 2",  // 817
    "To change the message waiting lamp status, press 1\nTo change the device status, press 2\nTo assign the "
    "telephone or beeper numbers, press 3",                                                         // 818
    "To change the no answer greeting, press 1",                                                    // 819
    "To change the Number for Toll Saver, press 7",                                                 // 820
    "To change the on hold announcement menu, press 8",                                             // 821
    "To change the owner's name, press 3",                                                          // 822
    "To change the password, press 1\nTo change the time and date, press 2",                        // 823
    "To change the password, press 2",                                                              // 824
    "To change the personal custom service, press 8",                                               // 825
    "To change the personal greeting, press 1",                                                     // 826
    "To change the recipient's name, press 3",                                                      // 827
    "To change the selection menu, press 6",                                                        // 828
    "To change the setting, press 1",                                                               // 829
    "To change the specified prompt, press 1\nTo change all prompts, press 2",                      // 830
    "To change the system caller name announcement, press 7",                                       // 831
    "To change the telephone number, press 1",                                                      // 832
    "To change the temporary greeting, press 5",                                                    // 833
    "To change the time and date, press 4",                                                         // 834
    "To change the voice label, press 4",                                                           // 835
    "To change this question, press 1",                                                             // 836
    "To change to the next person, press 2",                                                        // 837
    "To change, press 1",                                                                           // 838
    "To change, press 2",                                                                           // 839
    "To confirm your settings, press 1",                                                            // 840
    "To continue holding, press 1",                                                                 // 841
    "To customize your mailbox, press 3",                                                           // 842
    "To delete all caller ID numbers, press 1",                                                     // 843
    "To delete all group members, press 1",                                                         // 844
    "To delete group members, press 3",                                                             // 845
    "To delete members, press 2",                                                                   // 846
    "To delete the password, press 1",                                                              // 847
    "To delete, press 1",                                                                           // 848
    "To delete, press 2",                                                                           // 849
    "To delete, press 3",                                                                           // 850
    "To deliver a broadcast message, press 1",                                                      // 851
    "To deliver a message, press 2",                                                                // 852
    "To deliver now, press only the hash sign",                                                     // 853
    "To deliver now, press only the pound sign",                                                    // 854
    "To disable all transfer service, press 5",                                                     // 855
    "To disable all transfer service, press 7",                                                     // 856
    "To disable Toll Saver, press 1",                                                               // 857
    "To disable, press 3",                                                                          // 858
    "To disable, press 5",                                                                          // 859
    "To disable, press 9",                                                                          // 860
    "To enable beeper access, press 4",                                                             // 861
    "To enable call blocking, press 1",                                                             // 862
    "To enable call screening, press 2",                                                            // 863
    "To enable intercom paging, press 3",                                                           // 864
    "To enable transfer to custom service, press 6",                                                // 865
    "To enable transfer to mailbox, press 5",                                                       // 866
    "To end recording, hang up\nTo cancel your message, press * , if you have a touch tone phone",  // 867
    "To end recording, hang up or press 1 for more features",                                       // 868
    "To end recording, press 1",                                                                    // 869
    "To end this call, press *",                                                                    // 870
    "To end, press 2",                                                                              // 871
    "To enter another extension, press *",                                                          // 872
    "To enter another extension, press 2",                                                          // 873
    "To enter by name, press the hash sign and 1",                                                  // 874
    "To enter by name, press the pound sign and 1",                                                 // 875
    "To enter subscriber's service, press 2",                                                       // 876
    "To enter the key number you want to change from 3 to 9 or 0\nIf you want to change No DTMF Input operation, "
    "press 1",                                                                          // 877
    "To enter your callback number, press 1",                                           // 878
    "To erase and exit, press *",                                                       // 879
    "To erase and try again, press 3",                                                  // 880
    "To erase this message, press 3",                                                   // 881
    "To erase this prompt and use system prompt, press 2",                              // 882
    "To erase this question, press 1",                                                  // 883
    "To erase, press 3",                                                                // 884
    "To exit this service, press *",                                                    // 885
    "To fast forward, press 6",                                                         // 886
    "To forward all calls, press 1",                                                    // 887
    "To forward busy calls, press 2",                                                   // 888
    "To forward busy or no answer calls, press 4",                                      // 889
    "To forward no answer calls, press 3",                                              // 890
    "To forward to a CO line, press 5",                                                 // 891
    "To forward to some other number, press 3",                                         // 892
    "To forward to the other number, press 3",                                          // 893
    "To forward to your Telephone number 1, press 1",                                   // 894
    "To forward to your Telephone number 2, press 2",                                   // 895
    "To generate call account report, press 1\nTo clear call account report, press 2",  // 896
    "To generate system service report, press 1\nFor disk usage report management, press 2\nFor port usage report "
    "management, press 3\nFor mailbox usage report management, press 4\nTo generate mailbox parameter report, "
    "press 5\nFor call account report management, press 6\nTo generate class of service parameter report, press "
    "7\nTo generate fax call report, press 8",                                                                // 897
    "To go directly to a question, press 4",                                                                  // 898
    "To hold this call, press 2",                                                                             // 899
    "To initialize internal modem, press 6",                                                                  // 900
    "To insert a beeper display command, press 7",                                                            // 901
    "To insert a pause, press 5",                                                                             // 902
    "To insert a wait for dial tone, press 6",                                                                // 903
    "To keep, press 2",                                                                                       // 904
    "To leave a message, press 1",                                                                            // 905
    "To let the caller select prompt language, press 3",                                                      // 906
    "To list all names, press *",                                                                             // 907
    "To listen new messages, press1\nTo listen old messages, press 2\nTo listen deleted messages, press 3",   // 908
    "To listen to the message envelope, press 2 and press 3",                                                 // 909
    "To make this message private, press 1",                                                                  // 910
    "To make this message urgent, press 1",                                                                   // 911
    "To modify message, press 5",                                                                             // 912
    "To modify the system prompt, press 5",                                                                   // 913
    "To notify of all messages, press 1\nTo notify of urgent messages, press 2",                              // 914
    "To notify your party's beeper, press 4",                                                                 // 915
    "To page your party, press 3",                                                                            // 916
    "To pause and restart recording, press 2",                                                                // 917
    "To play the next caller ID number, press 2",                                                             // 918
    "To play the next message, press 1 and press 2",                                                          // 919
    "To play the next message, press 2",                                                                      // 920
    "To play the next, press 2",                                                                              // 921
    "To reach the covering extension, press 2",                                                               // 922
    "To reach the specified service, press 5",                                                                // 923
    "To receive the message, press 1",                                                                        // 924
    "To record a message for external delivery, press 1\nTo set up mailing list, press 2",                    // 925
    "To record a message, press 1\nTo add new mailbox number, press 2\nTo review the mailing list, press 3",  // 926
    "To record a new prompt, press 1",                                                                        // 927
    "To record the question, press 1\nTo set the answer length, press 2\nTo erase the question, press 3",     // 928
    "To record, press 1\nTo erase, press 2",                                                                  // 929
    "To recover this message, press 3",                                                                       // 930
    "To repeat this message, press 1",                                                                        // 931
    "To repeat, press 1",                                                                                     // 932
    "To repeat, press 3",                                                                                     // 933
    "To replay the previous message, press 1 twice",                                                          // 934
    "To reply, press 2",                                                                                      // 935
    "To reply, press 4",                                                                                      // 936
    "To request a receipt, press 1",                                                                          // 937
    "To resume bookmark, press 2 and press 5",                                                                // 938
    "To retrieve the call, press 2",                                                                          // 939
    "To review the mailing list, press 4",                                                                    // 940
    "To review this group, press 4",                                                                          // 941
    "To review, press 1",                                                                                     // 942
    "To review, press 3",                                                                                     // 943
    "To review, press 4",                                                                                     // 944
    "To rewind, press 5",                                                                                     // 945
    "To save this message as new, press 2 and press 6",                                                       // 946
    "To select caller select mode, press 1\nTo select without message mode, press 2\nTo select before message "
    "recording mode, press 3\nTo select after message recording mode, press 4\nTo disable all entry modes, press "
    "5\nTo accept, press 6",                                                // 947
    "To send to one recipient, press 1\nTo send by mailing list, press 2",  // 948
    "To set After Mode, press 2",                                           // 949
    "To set Automated Attendant Service, press 2",                          // 950
    "To set Automatic mode, press 1\nTo set Manual Day mode, press 2\nTo set Manual Night mode, press 3\nTo set "
    "Manual Lunch mode, press 4\nTo set Manual Break mode, press 5\nTo set PBX Control mode, press 6",  // 951
    "To set Before Mode, press 1",                                                                      // 952
    "To set call transfer status, press 1",                                                             // 953
    "To set class of service, press 2",                                                                 // 954
    "To set Custom Service, press 3",                                                                   // 955
    "To set Day mode, press 1\nTo set Night mode, press 2\nTo set Lunch mode, press 3\nTo set Break mode, press 4",  // 956
    "To set delivery time or make this message private, press 1",      // 957
    "To set delivery time, press 1\nFor immediate delivery, press 2",  // 958
    "To set dial mode, press 6",                                       // 959
    "To set incomplete handling status for busy, press 5",             // 960
    "To set incomplete handling status for no answer, press 4",        // 961
    "To set Interview Service, press 4",                               // 962
    "To set leaving a message status, press 1\nTo set covering extension transfer status, press 2\nTo set intercom "
    "paging status, press 3\nTo set beeper access status, press 4\nTo set custom service transfer status, press "
    "5\nTo set operator transfer status, press 6\nTo set returning to top menu automated attendant service status, "
    "press 7",                                                                                                    // 963
    "To set message reception mode, press 3",                                                                     // 964
    "To set message recording, press 1\nTo set disconnect, press 2\nTo set disonnect only after hours, press 3",  // 965
    "To set Required Mode, press 3",                                                                              // 966
    "To set station call forwarding, press 3",                                                                    // 967
    "To set station call forwarding, press 6",                                                                    // 968
    "To set system greeting, press 2",                                                                            // 969
    "To set telephone number for transfer, press 6",                                                              // 970
    "To set the clock, press 3",                                                                                  // 971
    "To set the clock, press 4",                                                                                  // 972
    "To set the group distribution lists, press 4",                                                               // 973
    "To set timed reminder, press 4",                                                                             // 974
    "To set timed reminder, press 7",                                                                             // 975
    "To set Top of Receiving Message, press 2",                                                                   // 976
    "To set Top of Subscriber Service, press 1",                                                                  // 977
    "To set up covering extension, press 2",                                                                      // 978
    "To set up mailbox, press 1",                                                                                 // 979
    "To set up message waiting notification, press 2",                                                            // 980
    "To set up message waiting notification, press 5",                                                            // 981
    "To set Voice Mail Service, press 1",                                                                         // 982
    "To skip setting the password, press the hash sign",                                                          // 983
    "To skip setting the password, press the pound sign",                                                         // 984
    "To skip to the next question, press 2",                                                                      // 985
    "To skip to the previous question, press 3",                                                                  // 986
    "To skip, press 2",                                                                                           // 987
    "To transfer general delivery mailbox messages, press 1",                                                     // 988
    "To transfer this message, press 7",                                                                          // 989
    "To transfer with comment, press 2",                                                                          // 990
    "To transfer, press 1",                                                                                       // 991
    "To try again, press *",                                                                                      // 992
    "To turn off the prompt, press 3",                                                                            // 993
    "To turn on the prompt, press 3",                                                                             // 994
    "To turn temporary personal greeting off, press 1",                                                           // 995
    "To use for scheduling, press 1\nTo use continuously, press 2\nTo use not at all, press 3",                   // 996
    "To use primary prompt, press 1",                                                                             // 997
    "To use the other system prompt, press 2",                                                                    // 998
    "Toll Saver for Caller ID",                                                                                   // 999
    "Toll Saver for DID",                                                      // 1000
    "Toll Saver is disabled",                                                  // 1001
    "TONE DIALING MODE",                                                       // 1002
    "Total message time available per mailbox is (time)",                      // 1003
    "Total message time available per mailbox is unlimited",                   // 1004
    "Total Number of Message Announcement Mode is disabled",                   // 1005
    "Total Number of Message Announcement Mode is Top of Receiving Message",   // 1006
    "Total Number of Message Announcement Mode is Top of Subscriber Service",  // 1007
    "Transfer to custom service enabled",                                      // 1008
    "Transfer to mailbox enabled",                                             // 1009
    "Transferred (number)",                                                     // 1010
    "Transferred one time",                                                     // 1011
    "Transferring you to (name)",                                              // 1012
    "Trunk group number is (number)",                                          // 1013
    "TUESDAY",                                                                 // 1014
    "TWELFTH",                                                                 // 1015
    "TWELVE",                                                                  // 1016
    "TWELVE\t\t\t[HOUR]",                                                      // 1017
    "TWELVE\t\t\t[MINUTE]",                                                    // 1018
    "TWENTY",                                                                  // 1019
    "TWENTY\t\t\t[HOUR]",                                                      // 1020
    "TWENTY\t\t\t[MINUTE]",                                                    // 1021
    "TWENTY EIGHT",                                                            // 1022
    "TWENTY EIGHT\t[MINUTE]",                                                  // 1023
    "TWENTY EIGHTH",                                                           // 1024
    "TWENTY FIFTH",                                                            // 1025
    "TWENTY FIRST",                                                            // 1026
    "TWENTY FIVE",                                                             // 1027
    "TWENTY FIVE \t[MINUTE]",                                                  // 1028
    "TWENTY FOUR",                                                             // 1029
    "TWENTY FOUR \t[HOUR]",                                                    // 1030
    "TWENTY FOUR \t[MINUTE]",                                                  // 1031
    "TWENTY FOURTH",                                                           // 1032
    "TWENTY NINE",                                                             // 1033
    "TWENTY NINE \t[MINUTE]",                                                  // 1034
    "TWENTY NINTH",                                                            // 1035
    "TWENTY ONE",                                                              // 1036
    "TWENTY ONE\t\t[HOUR]",                                                    // 1037
    "TWENTY ONE\t\t[MINUTE]",                                                  // 1038
    "TWENTY SECOND",                                                           // 1039
    "TWENTY SEVEN",                                                            // 1040
    "TWENTY SEVEN\t[MINUTE]",                                                  // 1041
    "TWENTY SEVENTH",                                                          // 1042
    "TWENTY SIX",                                                              // 1043
    "TWENTY SIX\t\t[MINUTE]",                                                  // 1044
    "TWENTY SIXTH",                                                            // 1045
    "TWENTY THIRD",                                                            // 1046
    "TWENTY THREE",                                                            // 1047
    "TWENTY THREE\t[HOUR]",                                                    // 1048
    "TWENTY THREE\t[MINUTE]",                                                  // 1049
    "TWENTY TWO",                                                              // 1050
    "TWENTY TWO\t\t[HOUR]",                                                    // 1051
    "TWENTY TWO\t\t[MINUTE]",                                                  // 1052
    "TWENTYTH",                                                                // 1053
    "TWO",                                                                     // 1054
    "TWO \t\t\t[HOUR]",                                                        // 1055
    "TWO THOUSAND",                                                            // 1056
    "unsuccessful attempts to enter this mailbox",                             // 1057
    "Use call waiting on busy signal disabled",                                // 1058
    "Use call waiting on busy signal enabled",                                 // 1059
    "Valid entries are from 1 to 120 minutes or 0 for unlimited time",         // 1060
    "Valid entries are from 1 to 600 minutes or 0 for unlimited time",         // 1061
    "VM Menu is disabled",                                                     // 1062
    "VM Menu is enabled",                                                      // 1063
    "WEDNESDAY",                                                               // 1064
    "Welcome to the general delivery mailbox",                                 // 1065
    "Welcome to the Quorvella Voice Mail System\nThis is the Subscriber Tutorial service\nIn this service, you can "
    "set your password, record your name and record your personal greetings before you use this system\nYou can "
    "hear a Help message before each setup",   // 1066
    "Welcome to the Voice Processing System",  // 1067
    "When any caller leaves a message for your mailbox, your Personal Greeting is played before the "
    "recording\nThere are three kinds of Personal Greetings\nA No Answer Greeting is played when you cannot answer "
    "a call\nA Busy Greeting is played when you are on another call\nAn After Hours Greeting is played when you "
    "are gone for the day\nPlease record these personal greetings based on following system greeting\nIf you do "
    "not record a Personal Greeting, the system plays the following  pre-recorded system greeting\nPlease leave a "
    "message at the tone-\nTo end recording, hang up or press 1 for more features-\nTo pause and restart "
    "recording, press 2-\nRefer to the system greeting, but record your Personal Greeting as you like",  // 1068
    "When you are finished, hang up, or stay on the line to confirm or change your number",              // 1069
    "You can add up to (number)",                                                                        // 1070
    "You can enter up to (number)",                                                                      // 1071
    "You can not add any more digits",                                                                   // 1072
    "You can set your password to a maximum of 16 digits\nWhen you access your subscriber service\nthe system asks "
    "you to enter your password\nWe recommend you change your password frequently for good security",  // 1073
    "You cannot access this Service",                                                                  // 1074
    "You cannot assign more than two outside transfer",                                                // 1075
    "You have (number)",                                                                               // 1076
    "You have a call",                                                                                 // 1077
    "You have a call from (name)",                                                                     // 1078
    "You have one FAX message",                                                                        // 1079
    "You have one message",                                                                            // 1080
    "You have one new message",                                                                        // 1081
    "Your extension is call forwarded all calls to extension(extension number)",                       // 1082
    "Your extension is call forwarded busy calls to extension(extension number)",                      // 1083
    "Your extension is call forwarded busy or no answer calls to extension(extension number)",         // 1084
    "Your extension is call forwarded no answer calls to extension(extension number)",                 // 1085
    "Your extension is call forwarded to telephone number(telephone number)",                          // 1086
    "Your have one new message for (time)",                                                            // 1087
    "Your mailbox is almost full\nPlease delete unnecessary messages",                                 // 1088
    "ZERO",                                                                                            // 1089
};

}  // namespace

// Sorts the number into three ranges: past the prompt count gives null, past the recorded prompts
// gives ".", and the rest give the table's text. Callers must test for null before using the
// result as a string. The pointers refer to string literals, so they stay valid for the whole run
// and must not be freed or written to.
const char* PromptPhrase(uint32_t number) {
    // Has to come before the next test, which would otherwise answer "." for numbers beyond the
    // count as well. The parameter is unsigned, so there is no negative case to check.
    if (number >= kPromptPhraseCount) return nullptr;
    // Covers numbers that are within the count but have no recorded wording. With 1089 as the last
    // recorded prompt, 1089 still gives "ZERO" and 1090 gives ".", provided the count is above
    // 1090.
    if (number >= kLastRecordedPrompt + 1) return ".";
    // The array's operator[] does not check its index; the test above guarantees that the number
    // is at most kLastRecordedPrompt, the last valid position. Number 375, for example, gives
    // "JANUARY".
    return kPhrases[number];
}

}  // namespace radurad::trace
