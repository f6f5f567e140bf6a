// Flex-box gaps for engines that lay flex items out without them.
export function installFlexGapFallback() {}
